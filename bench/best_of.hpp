#pragma once
// The best of several timed runs, as every benchmark here reports it: the shortest run is
// the one least disturbed by the rest of the machine.

#include <algorithm>
#include <chrono>

namespace vaxtel::bench {

// The shortest of `runs` runs of `run`, in seconds.
template <class F>
double best_seconds(int runs, F&& run) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace vaxtel::bench

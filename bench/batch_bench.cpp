// The phases of `vaxtel batch` on the benchmark's batch file, each timed alone in this
// process, best of five: reading the file, reading it and writing the request body, and
// sending the body to a server. Run by bench/batch.sh; by hand:
//   batch_bench write FILE        writes the batch file
//   batch_bench phases FILE URL   times the phases against the server at URL

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "api/client.hpp"
#include "api/tracking.hpp"
#include "bench/batch_file.hpp"
#include "bench/best_of.hpp"
#include "cli/commands/tracking.hpp"
#include "cli/value_args.hpp"

namespace {

using vaxtel::cli::cli_error_to_string;

constexpr int k_runs = 5;

template <class F>
double best_ms(F&& run) {
  return 1000 * vaxtel::bench::best_seconds(k_runs, run);
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "batch_bench: %s\n", message.c_str());
  std::exit(1);
}

int write(const char* path) {
  std::ofstream out(path, std::ios::binary);
  out << vaxtel::bench::make_batch();
  if (!out.flush()) fail(std::string("cannot write ") + path);
  return 0;
}

int phases(const std::string& path, const std::string& url) {
  const double read = best_ms([&] {
    if (!vaxtel::cli::read_text_file(path)) fail("cannot read " + path);
  });
  const double read_and_body = best_ms([&] {
    if (auto file = vaxtel::cli::read_batch_file(path); !file) fail(cli_error_to_string(file.error()));
  });
  auto file = vaxtel::cli::read_batch_file(path);
  if (!file) fail(cli_error_to_string(file.error()));
  const auto client = vaxtel::api::new_client_with_api_key(url, "bench-key");
  // Each run sends a copy of the body, as sending consumes it; the copy's time is taken
  // off below.
  const double upload = best_ms([&] {
    if (auto answer = vaxtel::api::send(client, vaxtel::api::send_batch(file->body)); !answer) {
      fail(answer.error().to_string());
    }
  });
  const double copy = best_ms([&] {
    vaxtel::api::BatchBody copied = file->body;
    if (copied.items() != file->body.items()) fail("copy");
  });
  std::printf("file read:           %7.1f ms\n", read);
  std::printf("parse and body:      %7.1f ms\n", read_and_body - read);
  std::printf("upload and answer:   %7.1f ms\n", upload - copy);
  std::printf("(%zu items)\n", file->body.items());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return write(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "phases") == 0) return phases(argv[2], argv[3]);
  std::fprintf(stderr, "usage: batch_bench write FILE | batch_bench phases FILE URL\n");
  return 2;
}

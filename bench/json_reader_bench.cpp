// Reading speed of a large batch file: our streaming reader into tracking records,
// against nlohmann::json::parse of the same text. Run by hand on a Release build.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/json_records.hpp"
#include "api/tracking.hpp"
#include "bench/batch_file.hpp"
#include "bench/best_of.hpp"

namespace {

constexpr int k_runs = 5;

template <class F>
double best_seconds(F&& run) {
  return vaxtel::bench::best_seconds(k_runs, run);
}

}  // namespace

int main() {
  using vaxtel::api::JsonReader;
  using vaxtel::api::SendPayload;

  const std::string text = vaxtel::bench::make_batch();
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::printf("batch: %d items, %.1f MB\n", vaxtel::bench::k_batch_items, mb);

  std::size_t checksum = 0;
  auto fail = [](const vaxtel::api::JsonError& error) {
    std::fprintf(stderr, "%s\n", error.to_string().c_str());
    std::abort();
  };
  // Reads every item in turn, handing each to `take`.
  auto stream = [&](auto&& take) {
    JsonReader reader(text);
    if (auto begun = reader.begin_array(); !begun) fail(begun.error());
    for (;;) {
      auto more = reader.has_next();
      if (!more) fail(more.error());
      if (!*more) break;
      auto item = reader.read<SendPayload>();
      if (!item) fail(item.error());
      take(std::move(*item));
    }
    if (auto end = reader.finish(); !end) fail(end.error());
  };

  const double streamed =
      best_seconds([&] { stream([&](SendPayload&& item) { checksum += item.payload.website.size(); }); });

  const double collected = best_seconds([&] {
    std::vector<SendPayload> items;
    items.reserve(vaxtel::bench::k_batch_items);
    stream([&](SendPayload&& item) { items.push_back(std::move(item)); });
    checksum += items.size();
  });

  // The same untyped DOM as nlohmann builds, to compare the two readers alone.
  const double untyped = best_seconds([&] {
    auto value = vaxtel::api::parse_json(text);
    if (!value) fail(value.error());
    checksum += value->size();
  });

  const double theirs = best_seconds([&] {
    const auto value = nlohmann::json::parse(text);
    checksum += value.size();
  });

  std::printf("vaxtel reader, one SendPayload at a time: %8.1f MB/s (%.3f s)\n", mb / streamed, streamed);
  std::printf("vaxtel reader, all SendPayloads kept:     %8.1f MB/s (%.3f s)\n", mb / collected, collected);
  std::printf("vaxtel parse_json (whole DOM):            %8.1f MB/s (%.3f s)\n", mb / untyped, untyped);
  std::printf("nlohmann::json::parse (whole DOM):        %8.1f MB/s (%.3f s)\n", mb / theirs, theirs);
  std::printf("(checksum %zu)\n", checksum);
  return 0;
}

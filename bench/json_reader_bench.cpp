// Reading speed of a large batch file: our streaming reader into tracking records,
// against nlohmann::json::parse of the same text. Run by hand on a Release build.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/json_reader.hpp"
#include "api/tracking.hpp"

namespace {

constexpr int k_items = 100'000;
constexpr int k_runs = 5;

// Deterministic, varied items: page views without data and events with small data
// objects, as a site's tracking snippet would produce them.
std::string make_batch() {
  std::mt19937 rng(20240601);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* const hosts[] = {"shop.example.com", "blog.example.org", "docs.example.net"};
  const char* const languages[] = {"en-US", "de-DE", "fr-FR", "ja-JP"};
  const char* const screens[] = {"1920x1080", "1366x768", "390x844", "2560x1440"};
  const char* const paths[] = {"/", "/pricing", "/products/", "/blog/", "/docs/getting-started"};
  const char* const events[] = {"signup", "add-to-cart", "checkout", "download", "search"};
  const char* const websites[] = {"3f2b8c1e-6d4a-4f7b-9a2e-1c5d8e7f9a0b", "a1b2c3d4-e5f6-4789-a0b1-c2d3e4f5a6b7"};

  std::string text = "[\n";
  for (int i = 0; i < k_items; ++i) {
    if (i > 0) text += ",\n";
    const bool event = pick(5) == 0;
    text += R"({"type":"event","payload":{"website":")";
    text += websites[pick(2)];
    text += R"(","hostname":")";
    text += hosts[pick(3)];
    if (event) {
      text += R"(","language":")";
      text += languages[pick(4)];
      text += R"(","screen":")";
      text += screens[pick(4)];
    }
    text += R"(","url":")";
    text += paths[pick(5)];
    if (pick(2) == 0) text += std::to_string(pick(5000));
    text += '"';
    if (event) {
      text += R"(,"name":")";
      text += events[pick(5)];
      text += R"(","data":{"sku":"SKU-)";
      text += std::to_string(pick(100000));
      text += R"(","qty":)";
      text += std::to_string(1 + pick(5));
      text += R"(,"price":)";
      text += std::to_string(pick(10000) / 100.0).substr(0, 5);
      text += "}";
    }
    text += R"(,"timestamp":)";
    text += std::to_string(1700000000000LL + i * 1000LL);
    text += "}}";
  }
  text += "\n]\n";
  return text;
}

template <class F>
double best_seconds(F&& run) {
  double best = 1e9;
  for (int i = 0; i < k_runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main() {
  using vaxtel::api::JsonReader;
  using vaxtel::api::SendPayload;

  const std::string text = make_batch();
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::printf("batch: %d items, %.1f MB\n", k_items, mb);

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

  const double streamed = best_seconds([&] {
    stream([&](SendPayload&& item) { checksum += item.payload.website.size(); });
  });

  const double collected = best_seconds([&] {
    std::vector<SendPayload> items;
    items.reserve(k_items);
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

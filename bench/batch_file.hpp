/*
 * Builds the batch as one JSON array in memory, item by item, from short fixed lists of websites,
 * hosts, paths, languages, screens and event names. About one item in five is an event, which adds
 * a language, a screen, a name and a data object with a sku, a quantity and a price.
 */
#pragma once
// The batch file the benchmarks read and send: 100,000 tracking items, about 17.6 MB.

#include <random>
#include <string>

namespace vaxtel::bench {

inline constexpr int k_batch_items = 100'000;

// Deterministic, varied items: page views without data and events with small data
// objects, as a site's tracking snippet would produce them.
inline std::string make_batch() {
  // The fixed seed makes every run produce the same text, so timings can be compared.
  std::mt19937 rng(20240601);
  // pick(n) gives a number from 0 to n - 1.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* const hosts[] = {"shop.example.com", "blog.example.org", "docs.example.net"};
  const char* const languages[] = {"en-US", "de-DE", "fr-FR", "ja-JP"};
  const char* const screens[] = {"1920x1080", "1366x768", "390x844", "2560x1440"};
  const char* const paths[] = {"/", "/pricing", "/products/", "/blog/", "/docs/getting-started"};
  const char* const events[] = {"signup", "add-to-cart", "checkout", "download", "search"};
  const char* const websites[] = {"3f2b8c1e-6d4a-4f7b-9a2e-1c5d8e7f9a0b", "a1b2c3d4-e5f6-4789-a0b1-c2d3e4f5a6b7"};

  std::string text = "[\n";
  for (int i = 0; i < k_batch_items; ++i) {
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
    // Half the URLs get a number appended, so "/pricing" may become "/pricing1234".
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
      // pick(10000) / 100.0 lies from 0.00 to 99.99, and cutting to_string's six decimals to five
      // characters turns 12.34 into "12.34" and 5.5 into "5.500".
      text += std::to_string(pick(10000) / 100.0).substr(0, 5);
      text += "}";
    }
    text += R"(,"timestamp":)";
    // Timestamps are in milliseconds, one second apart per item.
    text += std::to_string(1700000000000LL + i * 1000LL);
    text += "}}";
  }
  text += "\n]\n";
  return text;
}

}  // namespace vaxtel::bench

// Writing speed of large answers as pretty JSON: from the checked text without building its
// value (what `--json` prints of an answer), from the untyped value through Output, and
// to_pretty of the value. Run by hand on a Release build.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include <nlohmann/json.hpp>

#include "api/json_document.hpp"
#include "api/json_writer.hpp"
#include "bench/batch_file.hpp"
#include "bench/best_of.hpp"
#include "cli/output.hpp"

namespace {

constexpr int k_runs = 7;

template <class F>
double best_seconds(F&& run) {
  return vaxtel::bench::best_seconds(k_runs, run);
}

// Counts what is written and keeps nothing, so that only the writing is measured.
class CountingAdapter final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  void write_character(char) override { ++size; }
  void write_characters(const char*, std::size_t length) override { size += length; }
  std::size_t size = 0;
};

struct CountingBuffer final : std::streambuf {
  std::streamsize xsputn(const char*, std::streamsize count) override {
    size += static_cast<std::size_t>(count);
    return count;
  }
  int_type overflow(int_type c) override {
    ++size;
    return traits_type::not_eof(c);
  }
  std::size_t size = 0;
};

// A list answer of `rows` websites whose names mix scripts (Latin with
// accents, Greek, Japanese, punctuation of the U+20xx block), a few with escapes.
std::string make_list(int rows) {
  const char* const names[] = {
      "Caf\xC3\xA9 Z\xC3\xBCrich",
      "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\x83\xE3\x83\x97",
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
      "Blog \xE2\x80\x94 notes",
      "Plain shop",
      "Quoted \\\"name\\\"\\n",
  };
  std::string text = R"({"data":[)";
  for (int i = 0; i < rows; ++i) {
    if (i > 0) text += ',';
    text += R"({"id":"0b1f4c2e-0000-4000-8000-)" + std::to_string(100000000000 + i) + R"(","name":")";
    text += names[i % 6];
    text += ' ' + std::to_string(i) + R"(","domain":"site)" + std::to_string(i) +
            R"(.example.com","createdAt":"2026-01-02T03:04:05.000Z","teamId":null,"userId":"u)" +
            std::to_string(i % 97) + R"(","resetAt":null})";
  }
  text += R"(],"count":)" + std::to_string(rows) + R"(,"page":1,"pageSize":)" + std::to_string(rows) + "}";
  return text;
}

void measure(const char* name, const std::string& text) {
  auto document = vaxtel::api::JsonDocument::from_body(text);
  if (!document) {
    std::fprintf(stderr, "%s: %s\n", name, document.error().to_string().c_str());
    std::abort();
  }
  const nlohmann::json value = document->value();
  const std::size_t pretty_size = vaxtel::api::to_pretty(value).size();
  const double mb = static_cast<double>(pretty_size) / 1e6;
  std::printf("%s: %.1f MB of text, %.1f MB pretty\n", name, static_cast<double>(text.size()) / 1e6, mb);

  std::size_t checksum = 0;
  const double from_text = best_seconds([&] {
    auto out = std::make_shared<CountingAdapter>();
    document->write_pretty(out);
    checksum += out->size;
  });
  const double from_value = best_seconds([&] {
    CountingBuffer buffer;
    std::ostream stream(&buffer);
    vaxtel::cli::Output output(stream, stream, vaxtel::cli::Style(vaxtel::cli::Colour::Off),
                               vaxtel::cli::OutputMode::Json);
    output.print_json(value);
    checksum += buffer.size;
  });
  const double whole = best_seconds([&] { checksum += vaxtel::api::to_pretty(value).size(); });

  std::printf("  write_pretty_json (from the text):  %8.1f MB/s (%.3f s)\n", mb / from_text, from_text);
  std::printf("  Output::print_json (from the value): %7.1f MB/s (%.3f s)\n", mb / from_value, from_value);
  std::printf("  to_pretty (whole string):           %8.1f MB/s (%.3f s)\n", mb / whole, whole);
  std::printf("  (checksum %zu)\n", checksum);
}

}  // namespace

int main() {
  measure("batch file, ASCII", vaxtel::bench::make_batch());
  measure("list of 100,000 websites, mixed scripts", make_list(100'000));
  return 0;
}

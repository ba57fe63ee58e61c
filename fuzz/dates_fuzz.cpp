// Date expressions and the RFC 3339 reader against a fixed clock: any text ends in an
// instant or a message.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/dates.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vaxtel::cli::Clock now = [] { return std::chrono::system_clock::time_point(1710084030123ms); };
  (void)vaxtel::cli::parse_rfc3339_millis(text);
  (void)vaxtel::cli::parse_date_millis(text, now);
  // Up to three expressions separated by NUL bytes: start, end and period.
  std::optional<std::string> parts[3];
  std::size_t part = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size() && part < 3; ++i) {
    if (i == text.size() || text[i] == '\0') {
      if (i > from) parts[part] = std::string(text.substr(from, i - from));
      ++part;
      from = i + 1;
    }
  }
  (void)vaxtel::cli::resolve_time_range(parts[0], parts[1], parts[2], now);
  return 0;
}

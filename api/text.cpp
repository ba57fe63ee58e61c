// Boundary-safe cuts and quoting for log lines; reading doubles.

#include "api/text.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace vaxtel::api {

std::string_view cut_at_char_boundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
          // The C1 controls U+0080..U+009F.
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
          ++i;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// strtod rather than std::from_chars: libstdc++'s from_chars for doubles asks libm for
// the rounding mode, and that one call would make every run load libm. strtod reads the
// same numbers, correctly rounded too, with the point of the "C" locale, which the program
// never changes; what it takes beyond them (leading blanks, "+", hexadecimal) is refused
// first, and a result it only flags as inexact (a subnormal) is kept, as from_chars keeps it.
DoubleRead read_double(std::string_view text) {
  std::string_view unsigned_part = text;
  if (!unsigned_part.empty() && unsigned_part.front() == '-') unsigned_part.remove_prefix(1);
  if (unsigned_part.empty()) return {0, std::errc::invalid_argument};
  const char first = unsigned_part.front();
  const bool decimal = (first >= '0' && first <= '9') || first == '.';
  const bool named = first == 'i' || first == 'I' || first == 'n' || first == 'N';
  const bool hexadecimal =
      unsigned_part.size() > 1 && first == '0' && (unsigned_part[1] == 'x' || unsigned_part[1] == 'X');
  if ((!decimal && !named) || hexadecimal) return {0, std::errc::invalid_argument};
  const std::string terminated(text);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size()) return {0, std::errc::invalid_argument};
  if (errno == ERANGE && (value == 0 || std::isinf(value))) return {0, std::errc::result_out_of_range};
  return {value, std::errc()};
}

}  // namespace vaxtel::api

// The strict integer reader.
#include "cli/argparse/values.hpp"

#include <limits>

namespace vaxtel::cli::argparse {

Result<std::int64_t, std::string> parse_i64(std::string_view text) {
  if (text.empty()) return Err{std::string("cannot parse integer from empty string")};
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
    // A lone sign has no digits, and is rejected as a bad digit rather than as empty.
    if (text.empty()) return Err{std::string("invalid digit found in string")};
  }
  // Every character is checked before any arithmetic, so "99999999999999999999x" reports the bad
  // digit, not the overflow.
  for (char c : text) {
    if (c < '0' || c > '9') return Err{std::string("invalid digit found in string")};
  }
  // Accumulate towards the sign so that the minimum needs no special case.
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (char c : text) {
    const int digit = c - '0';
    if (negative) {
      // For "-9223372036854775808", value before the last digit is -922337203685477580 and (min +
      // 8) / 10 equals it, so the step lands exactly on min.
      if (value < (min + digit) / 10) return Err{std::string("number too small to fit in target type")};
      value = value * 10 - digit;
    } else {
      // For "9223372036854775808", the bound (max - 8) / 10 truncates to 922337203685477579, which
      // is below value, so this fails.
      if (value > (max - digit) / 10) return Err{std::string("number too large to fit in target type")};
      value = value * 10 + digit;
    }
  }
  return value;
}

}  // namespace vaxtel::cli::argparse

#pragma once
// Reading of single command-line values: UTF-8 checks and strict decimal integers.

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vaxtel::cli::argparse {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string to_lossy_utf8(std::string_view text);

// A decimal 64-bit signed integer: an optional "+" or "-", then one or more ASCII digits
// and nothing else ("010" is 10). Fails with the reason: "cannot parse integer from empty
// string", "invalid digit found in string", "number too large to fit in target type" or
// "number too small to fit in target type".
Result<std::int64_t, std::string> parse_i64(std::string_view text);

}  // namespace vaxtel::cli::argparse

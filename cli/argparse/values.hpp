#pragma once
// Reading of single command-line values: strict decimal integers. UTF-8 checks are the
// shared ones of utf8.hpp.

#include <cstdint>
#include <string>
#include <string_view>

#include "api/result.hpp"
#include "api/utf8.hpp"

namespace vaxtel::cli::argparse {

// A decimal 64-bit signed integer: an optional "+" or "-", then one or more ASCII digits
// and nothing else ("010" is 10). Fails with the reason: "cannot parse integer from empty
// string", "invalid digit found in string", "number too large to fit in target type" or
// "number too small to fit in target type".
Result<std::int64_t, std::string> parse_i64(std::string_view text);

}  // namespace vaxtel::cli::argparse

#pragma once
// Helpers shared by the JSON tests: a decoding failure as the text the user sees.

#include <string>
#include <string_view>

#include "api/json_records.hpp"

namespace vaxtel::api::testing {

// The error text of decoding `text` as `T`, or "decoded" when it succeeds.
template <class T>
std::string decode_error(std::string_view text) {
  auto result = decode<T>(text);
  if (result) return "decoded";
  return result.error().to_string();
}

// `depth` arrays nested inside each other.
inline std::string nested_arrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

}  // namespace vaxtel::api::testing

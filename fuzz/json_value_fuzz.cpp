// The JSON reader on untyped values: any input ends in a value or an error, and what the
// writer prints of a value reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/json_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = vaxtel::api::parse_json(text);
  if (!value) return 0;
  for (const auto& printed : {vaxtel::api::to_compact(*value), vaxtel::api::to_pretty(*value)}) {
    auto again = vaxtel::api::parse_json(printed);
    if (!again || *again != *value) std::abort();
  }
  return 0;
}

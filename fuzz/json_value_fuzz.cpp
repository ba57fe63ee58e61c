// The JSON reader on untyped values: any input ends in a value or an error, what the
// writer prints of a value reads back to the same value, checking a text without building
// it agrees with reading it, writing a checked text pretty gives the bytes the writer
// gives of its value, and no control a terminal acts on is left raw in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/json_document.hpp"
#include "api/json_reader.hpp"
#include "api/json_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = vaxtel::api::parse_json(text);
  auto checked = vaxtel::api::check_json(text);
  if (!value) {
    if (checked || checked.error().to_string() != value.error().to_string()) std::abort();
    return 0;
  }
  if (!checked) std::abort();
  const std::string pretty = vaxtel::api::to_pretty(*value);
  for (const auto& printed : {vaxtel::api::to_compact(*value), pretty}) {
    auto again = vaxtel::api::parse_json(printed);
    if (!again || *again != *value) std::abort();
  }
  std::string escaped_again = pretty;
  if (vaxtel::api::escape_controls(escaped_again) != 0 || escaped_again != pretty) std::abort();
  std::string written;
  vaxtel::api::write_pretty_json(text,
                                 std::make_shared<nlohmann::detail::output_string_adapter<char, std::string>>(written));
  if (written != pretty) std::abort();

  // A list's rows, found and walked in place, are the value's.
  auto document = vaxtel::api::JsonDocument::from_body(std::string(text));
  if (!document) std::abort();
  if (const auto rows = document->rows()) {
    const auto& expected = value->is_array() ? *value : (*value)["data"];
    std::size_t index = 0;
    vaxtel::api::for_each_element(*rows, [&](const vaxtel::api::JsonElement& element) {
      if (index >= expected.size() || element.value() != expected[index]) std::abort();
      if (expected[index].is_object()) {
        for (const auto& item : expected[index].items()) {
          const auto member = element.member(item.key());
          if (!member || vaxtel::api::parse_json(*member).value() != item.value()) std::abort();
        }
      }
      ++index;
    });
    if (index != expected.size()) std::abort();
  }
  return 0;
}

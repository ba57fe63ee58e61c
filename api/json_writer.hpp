#pragma once
// JSON written out: pretty and compact texts of untyped values, and the pretty text of a
// checked JSON text written without building its value.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vaxtel::api {

// Writes `text`, which must have passed check_json, to `out` byte for byte as to_pretty
// writes the value parse_json makes of it, without building that value. A text that does
// not read is a broken invariant that stops the program.
void write_pretty_json(std::string_view text, const nlohmann::detail::output_adapter_t<char>& out);

// Pretty (two spaces per level) and compact texts of an untyped value, without a final
// line break; invalid UTF-8 in its texts is written as U+FFFD. They cannot fail.
std::string to_pretty(const nlohmann::json& value);
std::string to_compact(const nlohmann::json& value);
std::string to_pretty(const nlohmann::ordered_json& value);
std::string to_compact(const nlohmann::ordered_json& value);

}  // namespace vaxtel::api

#pragma once
// JSON written out: pretty and compact texts of untyped values, the pretty text of a
// checked JSON text written without building its value or of a value written in pieces,
// and the escaping of the controls a terminal acts on that every JSON text written for
// output gets.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vaxtel::api {

// nlohmann-json escapes only the C0 controls; a string may hold the controls past ASCII of
// k_terminal_controls_past_ascii (api/utf8.hpp: the C1 and the bidirectional ones) raw, and
// a terminal acts on them. JSON written for output has them as escapes in lower case, as
// the C0 controls are ("\u0085", "\u202e"): the text reads as the same value.

// Escapes those controls in `text`, JSON text in UTF-8 or a piece of one, where they stand,
// and returns how many bytes at its end (0 to 3) begin a sequence led as one of those
// controls is, that the text ends inside: a writer that hands its text over in pieces
// escapes them with its next piece. A text with none is left as it is. It cannot fail;
// invalid UTF-8 passes unchanged.
std::size_t escape_controls(std::string& text);

// Writes `text`, which must have passed check_json, to `out` byte for byte as to_pretty
// writes the value parse_json makes of it, without building that value. A text that does
// not read is a broken invariant that stops the program.
void write_pretty_json(std::string_view text, const nlohmann::detail::output_adapter_t<char>& out);

// Writes to_pretty's text of `value` to `out` without holding it whole: nlohmann's
// serializer writes into pieces of about 64 KiB, each escaped as it goes out (as
// write_pretty_json's are), and `out` is called once per piece. It cannot fail.
void write_pretty_value(const nlohmann::json& value, const nlohmann::detail::output_adapter_t<char>& out);

// Pretty (two spaces per level) text of an untyped value for output, without a final line
// break: invalid UTF-8 in its texts is written as U+FFFD, and the controls above escaped.
// It cannot fail.
std::string to_pretty(const nlohmann::json& value);
std::string to_pretty(const nlohmann::ordered_json& value);

// Compact text of an untyped value, as request bodies carry it: invalid UTF-8 written as
// U+FFFD, every other character but the C0 controls as it is. It cannot fail.
std::string to_compact(const nlohmann::json& value);
std::string to_compact(const nlohmann::ordered_json& value);

}  // namespace vaxtel::api

#pragma once
// Option values that carry a document: written out, "@path" for a file, "@-" for standard input.

#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "api/result.hpp"
#include "cli/stdin_stream.hpp"

namespace vaxtel::cli {

// Why reading a value failed: the whole message for the user.
struct ValueArgError {
  std::string text;
};

// The whole file at `path` (used as is) as text, which must be valid UTF-8. Fails with
// "Cannot read {path}: {reason}", the reason being the system's ("No such file or
// directory", "Is a directory", "Cannot allocate memory" for a file too large to hold) or
// "stream did not contain valid UTF-8".
Result<std::string, ValueArgError> read_text_file(const std::string& path);

// Turns the option value `value` into the document text. "@-" reads all of `stdin_stream`,
// any other value starting with "@" reads the file named by the rest (used as is), and
// anything else (the empty value included) is the document itself. What is read must be
// valid UTF-8 and is returned byte for byte. Fails with the message
// "Cannot read stdin: {reason}" (the system's text for a read error, see process_stdin)
// or "Cannot read {path}: {reason}".
Result<std::string, ValueArgError> read_value_arg(std::string_view value, std::istream& stdin_stream = process_stdin());

// The body argument `value` read as `read_value_arg` reads it, then parsed strictly as
// exactly one JSON value of any kind (white space around it allowed; a byte-order mark,
// an empty text, anything after the value, a name given twice in an object or nesting
// deeper than the reader allows all fail). Fails with `read_value_arg`'s message, or with
// `prefix` followed by the reader's description ("Invalid JSON body: " gives "Invalid
// JSON body: trailing characters at line 1 column 3").
Result<nlohmann::json, ValueArgError> read_json_arg(std::string_view value, std::string_view prefix,
                                                    std::istream& stdin_stream = process_stdin());

// `read_json_arg` of an argument that may be absent: absent gives nullopt and reads nothing.
Result<std::optional<nlohmann::json>, ValueArgError> read_json_arg_if_given(
    const std::optional<std::string>& value, std::string_view prefix, std::istream& stdin_stream = process_stdin());

}  // namespace vaxtel::cli

// Reading option values from the command line, a file or standard input.
#include "cli/value_args.hpp"

#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "api/json_reader.hpp"
#include "api/utf8.hpp"
#include "cli/system_file.hpp"

namespace vaxtel::cli {

namespace {

// Shared by the stdin and file readers so both report the same reason for bad text.
constexpr std::string_view k_not_utf8 = "stream did not contain valid UTF-8";

// All of `stdin_stream`; a stream that throws std::system_error when a read fails (as
// process_stdin does) gives that error's text.
Result<std::string, ValueArgError> read_stdin(std::istream& stdin_stream) {
  std::string data;
  char buffer[65536];
  try {
    // A short final chunk sets failbit, but gcount still holds its bytes, so the second test keeps
    // that tail. For example, 70000 bytes read as 65536, then 4464 with a failed read, then a read
    // of 0 bytes that ends the loop.
    while (stdin_stream.read(buffer, sizeof buffer) || stdin_stream.gcount() > 0) {
      data.append(buffer, static_cast<std::size_t>(stdin_stream.gcount()));
    }
  } catch (const std::system_error& error) {
    return ValueArgError{fmt::format("Cannot read stdin: {}", error.code().message())};
  }
  // bad() marks a real stream failure, as opposed to the eof and fail that end every read.
  if (stdin_stream.bad()) return ValueArgError{"Cannot read stdin: input/output error"};
  // UTF-8 is checked on the whole text, so a multi-byte character split across two chunks is
  // judged whole.
  if (!is_valid_utf8(data)) return ValueArgError{fmt::format("Cannot read stdin: {}", k_not_utf8)};
  return data;
}

}  // namespace

Result<std::string, ValueArgError> read_text_file(const std::string& path) {
  auto data = read_whole_file(path);
  if (!data) return ValueArgError{fmt::format("Cannot read {}: {}", path, data.error().text)};
  if (!is_valid_utf8(*data)) return ValueArgError{fmt::format("Cannot read {}: {}", path, k_not_utf8)};
  return std::move(data).value();
}

Result<std::string, ValueArgError> read_value_arg(std::string_view value, std::istream& stdin_stream) {
  // Tested before the general "@" rule, which would otherwise try to open a file named "-".
  if (value == "@-") return read_stdin(stdin_stream);
  // Only the first "@" is removed, so "@@x" reads the file "@x". The empty check guards front().
  if (!value.empty() && value.front() == '@') return read_text_file(std::string(value.substr(1)));
  return std::string(value);
}

Result<nlohmann::json, ValueArgError> read_json_arg(std::string_view value, std::string_view prefix,
                                                    std::istream& stdin_stream) {
  auto text = read_value_arg(value, stdin_stream);
  if (!text) return std::move(text).error();
  auto parsed = api::parse_json(*text);
  // The prefix is joined with no separator, so the caller ends it with ": " itself.
  if (!parsed) return ValueArgError{std::string(prefix) + parsed.error().to_string()};
  return std::move(*parsed);
}

Result<std::optional<nlohmann::json>, ValueArgError> read_json_arg_if_given(const std::optional<std::string>& value,
                                                                            std::string_view prefix,
                                                                            std::istream& stdin_stream) {
  // Returning before touching the stream leaves standard input unread for any other option that
  // names "@-".
  if (!value) return std::optional<nlohmann::json>();
  auto parsed = read_json_arg(*value, prefix, stdin_stream);
  if (!parsed) return std::move(parsed).error();
  return std::optional<nlohmann::json>(std::move(*parsed));
}

}  // namespace vaxtel::cli

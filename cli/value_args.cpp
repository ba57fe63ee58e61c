// Reading option values from the command line, a file or standard input.
#include "cli/value_args.hpp"

#include <fmt/format.h>

#include "cli/system_file.hpp"
#include "api/utf8.hpp"

namespace vaxtel::cli {

namespace {

constexpr std::string_view k_not_utf8 = "stream did not contain valid UTF-8";

}  // namespace

Result<std::string, ValueArgError> read_value_arg(std::string_view value, std::istream& stdin_stream) {
  if (value == "@-") {
    std::string data;
    char buffer[65536];
    while (stdin_stream.read(buffer, sizeof buffer) || stdin_stream.gcount() > 0) {
      data.append(buffer, static_cast<std::size_t>(stdin_stream.gcount()));
    }
    if (stdin_stream.bad()) return ValueArgError{"Cannot read stdin: input/output error"};
    if (!is_valid_utf8(data)) return ValueArgError{fmt::format("Cannot read stdin: {}", k_not_utf8)};
    return data;
  }
  if (!value.empty() && value.front() == '@') {
    const std::string path(value.substr(1));
    auto data = read_whole_file(path);
    if (!data) return ValueArgError{fmt::format("Cannot read {}: {}", path, data.error().text)};
    if (!is_valid_utf8(*data)) return ValueArgError{fmt::format("Cannot read {}: {}", path, k_not_utf8)};
    return std::move(data).value();
  }
  return std::string(value);
}

}  // namespace vaxtel::cli

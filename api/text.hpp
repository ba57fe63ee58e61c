#pragma once
// Text helpers of the request machinery: cutting log previews at a character boundary,
// quoting texts for log lines, and reading a number written in text.

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace vaxtel::api {

// The first `limit` bytes of `text`, moved back to the start of a character that the cut
// would split; a text of at most `limit` bytes comes back whole.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t limit);

// `text` in double quotes with the quote, the backslash and control characters escaped
// ("\n", "\r", "\t", "\0", others as "\u{1b}"), the form the request log shows.
std::string debug_quoted(std::string_view text);

// A double read from a text: `ec` is std::errc() with the value, invalid_argument when
// the text is no number, result_out_of_range when its value rounds to infinity or to zero.
struct DoubleRead {
  double value = 0;
  std::errc ec = std::errc();
};

// All of `text` read as std::from_chars reads a double: an optional "-", then decimal
// digits with an optional point and exponent, or "inf", "infinity", "nan", "nan(...)";
// no "+", blank or hexadecimal form; correctly rounded.
DoubleRead read_double(std::string_view text);

}  // namespace vaxtel::api

#pragma once
// Text helpers of the request machinery: cutting log previews at a character boundary,
// and quoting texts for log lines.

#include <cstddef>
#include <string>
#include <string_view>

namespace vaxtel::api {

// The first `limit` bytes of `text`, moved back to the start of a character that the cut
// would split; a text of at most `limit` bytes comes back whole.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t limit);

// `text` in double quotes with the quote, the backslash and control characters escaped
// ("\n", "\r", "\t", "\0", others as "\u{1b}"), the form the request log shows.
std::string debug_quoted(std::string_view text);

}  // namespace vaxtel::api

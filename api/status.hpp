#pragma once
// HTTP status codes as the user sees them: the code and its registered reason phrase.

#include <string>
#include <string_view>

namespace vaxtel::api {

// The reason phrase registered for `code` (IANA HTTP status code registry, 100 to 511),
// or an empty view for a code without one. It cannot fail.
std::string_view reason_phrase(int code);

// "404 Not Found"; a code without a registered phrase gives "599 <unknown status code>".
std::string status_text(int code);

}  // namespace vaxtel::api

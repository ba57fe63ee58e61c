#pragma once
// Upper-casing of UTF-8 text by Unicode's full case mapping, for the method names that
// the raw request accepts in any case.

#include <string>
#include <string_view>

namespace vaxtel::api {

// `text` with every character replaced by its full Unicode upper-case mapping, which may
// be longer ("ß" gives "SS", "ſ" gives "S"); bytes that are not valid UTF-8 are kept as
// they are. It cannot fail.
std::string unicode_upper(std::string_view text);

}  // namespace vaxtel::api

#pragma once
// URLs of requests: parsing and normalising (the URL Standard's clean-up and
// percent-encoding, then libcurl's URL parser), origins, query pairs in form encoding, ids
// made safe as single path segments, and URLs fit to show (without user info).

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/api_error.hpp"
#include "api/result.hpp"

namespace vaxtel::api {

// Ordered (key, value) pairs of a query; repeats are kept.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Scheme, host and port (default ports filled in); the host compared without case.
struct Origin {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case
  int port = 0;
  bool operator==(const Origin&) const = default;
};

// "scheme://host", with ":port" when the port is not the scheme's default.
std::string origin_text(const Origin& origin);

struct ParsedUrl {
  std::string text;  // normalised: percent-encoded as below, dot segments removed
  Origin origin;
};

// `text` without leading and trailing C0 controls and spaces and without any tab, CR or
// LF, as a URL parser reads it.
std::string strip_url_blanks(std::string_view text);

// Parses the absolute URL `text` (no scheme is guessed) and, when `encoded_query` is not
// empty, adds it to the query after "?" or "&". First `strip_url_blanks`, then the bytes
// of the path, query and fragment that the URL Standard's percent-encode sets name
// (controls, blanks and non-ASCII everywhere; also "\"", "<", ">", "`", "{", "}", "^" in
// the path and "\"", "'", "<", ">" in the query) become "%XX" (upper case); the authority
// is left to libcurl. The authority is what libcurl reads as one: after the scheme and
// its "/"s, up to the first "/", "?" or "#". Fails with a text naming the URL when the
// authority holds a "\" (which the URL Standard reads as a "/" ending it, and libcurl as
// part of the user info or host), when the parser rejects it or when its scheme is not
// http or https; the text leaves out the user info as `userinfo_to_hide` does for a URL
// that does not parse.
Result<ParsedUrl, std::string> parse_url(std::string_view text, std::string_view encoded_query = {});

// `url` (absolute, as `parse_url` writes it) without its user name and password, which
// libcurl would otherwise send as a Basic credential. Fails like `parse_url`.
Result<std::string, std::string> without_userinfo(std::string_view url);

// Resolves `reference` (a redirect's Location, absolute or relative, cleaned and encoded
// as `parse_url` does) against the absolute URL `base`. Fails like `parse_url`.
Result<ParsedUrl, std::string> resolve_reference(std::string_view base, std::string_view reference);

// Where the user info of a URL lies: `url.substr(begin, at - begin)` is the user name and
// password, `url[at]` the "@" after them.
struct UserinfoPlace {
  std::size_t begin = 0;
  std::size_t at = 0;
};

// The user info that a shown `url` must leave out, found in `url` as `strip_url_blanks`
// cleans it and placed in `url` as given. When `url` parses, it is the user info sent:
// the authority up to its first "@". Otherwise it runs from the authority's start (from
// the text's start when there is no authority and the text is no path) to the last "@"
// of the text, since a "/", "?" or "#" typed in a password ends the authority early.
// Nullopt when there is none.
std::optional<UserinfoPlace> userinfo_to_hide(std::string_view url);

// `url` as messages, log lines and links show it: without the user info that
// userinfo_to_hide finds, and its "@".
std::string displayed_url(std::string_view url);

// application/x-www-form-urlencoded: letters, digits and "*-._" unchanged, the blank as
// "+", every other byte as "%XX" (upper case).
std::string form_encode(std::string_view text);
// The pairs as "k=v&k=v" in order; an empty list gives "".
std::string form_encode_pairs(const QueryPairs& pairs);

// `id` as one URL path segment: RFC 3986 unreserved characters unchanged, every other
// byte as "%XX" (upper case). Fails with the `invalid_id` kind for "", "." and "..",
// which would not name the object.
ApiResult<std::string> path_segment(std::string_view id);

// `pattern` with each "{}" replaced, in order, by the next of `ids` through
// `path_segment`, e.g. build_path("/api/websites/{}/stats", {id}). Fails as
// `path_segment`. A count of "{}" that differs from the count of ids is a broken
// invariant of the caller and stops the program.
ApiResult<std::string> build_path(std::string_view pattern, std::initializer_list<std::string_view> ids);
ApiResult<std::string> build_path(std::string_view pattern, const std::vector<std::string>& ids);

}  // namespace vaxtel::api

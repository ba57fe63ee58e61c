#pragma once
// URLs of requests: parsing and normalising with libcurl's URL parser, origins, query
// pairs in form encoding, and ids made safe as single path segments.

#include <initializer_list>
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

struct ParsedUrl {
  std::string text;  // normalised: blanks and non-ASCII percent-encoded, dot segments removed
  Origin origin;
};

// Parses the absolute URL `text` (no scheme is guessed) and, when `encoded_query` is not
// empty, adds it to the query after "?" or "&". Fails with a text naming the URL when
// the parser rejects it or its scheme is not http or https.
Result<ParsedUrl, std::string> parse_url(std::string_view text, std::string_view encoded_query = {});

// `url` (absolute, as `parse_url` writes it) without its user name and password, which
// libcurl would otherwise send as a Basic credential. Fails like `parse_url`.
Result<std::string, std::string> without_userinfo(std::string_view url);

// Resolves `reference` (a redirect's Location, absolute or relative) against the absolute
// URL `base`. Fails like `parse_url`.
Result<ParsedUrl, std::string> resolve_reference(std::string_view base, std::string_view reference);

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

// URL parsing through libcurl's URL API, form encoding and path segments.

#include "api/url.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "api/text.hpp"

namespace vaxtel::api {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

constexpr char k_hex[] = "0123456789ABCDEF";

void append_escaped(std::string& out, unsigned char c) {
  out += '%';
  out += k_hex[c >> 4];
  out += k_hex[c & 0x0F];
}

bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_alnum(unsigned char c) { return is_alpha(c) || (c >= '0' && c <= '9'); }

std::string to_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The URL Standard's percent-encode sets for the three parts after the host; http and
// https are special schemes, so the query takes the special-query set.
bool in_c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
bool in_plain_query_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_query_set(unsigned char c) { return in_plain_query_set(c) || c == '\''; }
bool in_path_set(unsigned char c) {
  return in_plain_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}
bool in_fragment_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}

// Length of a scheme and its ":" at the start of `text`, or 0.
std::size_t scheme_length(std::string_view text) {
  if (text.empty() || !is_alpha(static_cast<unsigned char>(text.front()))) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ':') return i + 1;
    if (!is_alnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

bool is_slash(char c) { return c == '/' || c == '\\'; }

// Where the host part of `text` begins: after a scheme and the slashes that follow it, or
// after two or more leading slashes; nullopt when neither is there (a relative path).
std::optional<std::size_t> host_part_start(std::string_view text) {
  const std::size_t scheme = scheme_length(text);
  std::size_t pos = scheme;
  while (pos < text.size() && is_slash(text[pos])) ++pos;
  if (pos - scheme < (scheme == 0 ? 2 : 1)) return std::nullopt;
  return pos;
}

std::size_t host_part_end(std::string_view text, std::size_t start) {
  const std::size_t end = text.find_first_of("/\\?#", start);
  return end == std::string_view::npos ? text.size() : end;
}

// The user info of a URL that does not parse, whose host part begins at `start`: up to the
// last "@" of the whole text, since a "/", "?" or "#" typed in a password ends the host
// part early.
std::optional<UserinfoPlace> loose_userinfo(std::string_view url, std::size_t start) {
  const std::size_t at = url.rfind('@');
  if (at == std::string_view::npos || at < start) return std::nullopt;
  return UserinfoPlace{start, at};
}

std::string without(std::string_view url, const std::optional<UserinfoPlace>& place) {
  if (!place) return std::string(url);
  std::string shown(url.substr(0, place->begin));
  shown += url.substr(place->at + 1);
  return shown;
}

// `url` as a message about it being invalid shows it: without its loose user info.
std::string displayed_invalid_url(std::string_view url) {
  return without(url, loose_userinfo(url, host_part_start(url).value_or(0)));
}

std::string url_error(std::string_view url, CURLUcode code) {
  return fmt::format("invalid URL {}: {}", debug_quoted(displayed_invalid_url(url)), curl_url_strerror(code));
}

// `text` cleaned by `strip_url_blanks`, its path, query and fragment percent-encoded by
// their sets; the host part is left alone. Existing escapes ("%" itself) stay as they are.
std::string standard_encoded(std::string_view raw) {
  const std::string text = strip_url_blanks(raw);
  const auto host_start = host_part_start(text);
  const std::size_t rest = host_start ? host_part_end(text, *host_start) : 0;
  std::string out = text.substr(0, rest);
  bool (*in_set)(unsigned char) = in_path_set;
  for (std::size_t i = rest; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '?' && in_set == in_path_set) {
      in_set = in_query_set;
      out += ch;
    } else if (ch == '#' && in_set != in_fragment_set) {
      in_set = in_fragment_set;
      out += ch;
    } else if (in_set(static_cast<unsigned char>(ch))) {
      append_escaped(out, static_cast<unsigned char>(ch));
    } else {
      out += ch;
    }
  }
  return out;
}

// Reads the normalised text and the origin of a parsed handle.
Result<ParsedUrl, std::string> describe(CURLU* handle, std::string_view original) {
  CurlText scheme;
  CurlText host;
  CurlText port;
  CurlText full;
  CURLUcode rc = curl_url_get(handle, CURLUPART_SCHEME, &scheme.text, 0);
  if (rc == CURLUE_OK) rc = curl_url_get(handle, CURLUPART_HOST, &host.text, 0);
  if (rc == CURLUE_OK) rc = curl_url_get(handle, CURLUPART_PORT, &port.text, CURLU_DEFAULT_PORT);
  if (rc == CURLUE_OK) rc = curl_url_get(handle, CURLUPART_URL, &full.text, 0);
  if (rc != CURLUE_OK) return url_error(original, rc);
  std::string scheme_text = to_lower(scheme.text);
  if (scheme_text != "http" && scheme_text != "https") {
    return fmt::format("invalid URL {}: the scheme {} is not http or https",
                       debug_quoted(displayed_invalid_url(original)), debug_quoted(scheme_text));
  }
  ParsedUrl parsed;
  parsed.text = full.text;
  parsed.origin.scheme = std::move(scheme_text);
  parsed.origin.host = to_lower(host.text);
  parsed.origin.port = std::atoi(port.text);
  return parsed;
}

}  // namespace

std::string origin_text(const Origin& origin) {
  const int default_port = origin.scheme == "https" ? 443 : 80;
  if (origin.port == default_port) return origin.scheme + "://" + origin.host;
  return fmt::format("{}://{}:{}", origin.scheme, origin.host, origin.port);
}

std::string strip_url_blanks(std::string_view text) {
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

Result<ParsedUrl, std::string> parse_url(std::string_view text, std::string_view encoded_query) {
  UrlHandle handle(curl_url());
  if (!handle) return std::string("out of memory while parsing a URL");
  const std::string copy = standard_encoded(text);
  // The URL parser takes a C string: a NUL left in the host would silently cut it short.
  if (copy.find('\0') != std::string::npos) return url_error(text, CURLUE_MALFORMED_INPUT);
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_URLENCODE);
  if (rc != CURLUE_OK) return url_error(text, rc);
  if (encoded_query.empty()) return describe(handle.get(), text);

  // libcurl's own query setter lower-cases escapes; the pairs go in as encoded, before
  // any fragment, and the result is parsed again without further encoding.
  auto normalised = describe(handle.get(), text);
  if (!normalised) return normalised;
  std::string url = std::move(normalised->text);
  const std::size_t hash = url.find('#');
  const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
  url.resize(url.size() - fragment.size());
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += encoded_query;
  url += fragment;
  rc = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK) return url_error(text, rc);
  return describe(handle.get(), text);
}

Result<std::string, std::string> without_userinfo(std::string_view url) {
  UrlHandle handle(curl_url());
  if (!handle) return Err{std::string("out of memory while parsing a URL")};
  if (url.find('\0') != std::string_view::npos) return Err{url_error(url, CURLUE_MALFORMED_INPUT)};
  const std::string copy(url);
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), 0);
  if (rc == CURLUE_OK) rc = curl_url_set(handle.get(), CURLUPART_USER, nullptr, 0);
  if (rc == CURLUE_OK) rc = curl_url_set(handle.get(), CURLUPART_PASSWORD, nullptr, 0);
  if (rc == CURLUE_OK) rc = curl_url_set(handle.get(), CURLUPART_OPTIONS, nullptr, 0);
  CurlText full;
  if (rc == CURLUE_OK) rc = curl_url_get(handle.get(), CURLUPART_URL, &full.text, 0);
  if (rc != CURLUE_OK) return Err{url_error(url, rc)};
  return Ok{std::string(full.text)};
}

Result<ParsedUrl, std::string> resolve_reference(std::string_view base, std::string_view reference) {
  UrlHandle handle(curl_url());
  if (!handle) return std::string("out of memory while parsing a URL");
  if (base.find('\0') != std::string_view::npos) return url_error(base, CURLUE_MALFORMED_INPUT);
  const std::string reference_copy = standard_encoded(reference);
  if (reference_copy.find('\0') != std::string::npos) return url_error(reference, CURLUE_MALFORMED_INPUT);
  const std::string base_copy(base);
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, base_copy.c_str(), CURLU_URLENCODE);
  if (rc != CURLUE_OK) return url_error(base, rc);
  // Setting a relative URL on a handle that holds one resolves it against that one.
  rc = curl_url_set(handle.get(), CURLUPART_URL, reference_copy.c_str(), CURLU_URLENCODE);
  if (rc != CURLUE_OK) return url_error(reference, rc);
  return describe(handle.get(), reference);
}

std::optional<UserinfoPlace> find_userinfo(std::string_view url) {
  const std::size_t start = host_part_start(url).value_or(0);
  const std::size_t end = host_part_end(url, start);
  const std::size_t at = url.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  return UserinfoPlace{start, start + at};
}

std::optional<UserinfoPlace> userinfo_to_hide(std::string_view url) {
  const auto start = host_part_start(url);
  // A path ("/api/x@y") has no host part to hide anything of.
  if (!start || parse_url(url)) return find_userinfo(url);
  return loose_userinfo(url, *start);
}

std::string displayed_url(std::string_view url) { return without(url, userinfo_to_hide(url)); }

std::string form_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      append_escaped(out, c);
    }
  }
  return out;
}

std::string form_encode_pairs(const QueryPairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += form_encode(key);
    out += '=';
    out += form_encode(value);
  }
  return out;
}

ApiResult<std::string> path_segment(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return ApiError::invalid_id(std::string(id));
  std::string out;
  out.reserve(id.size());
  for (char ch : id) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      append_escaped(out, c);
    }
  }
  return out;
}

namespace {

template <class It>
ApiResult<std::string> fill_path(std::string_view pattern, It next, It last) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hole = pattern.find("{}", pos);
    if (hole == std::string_view::npos) break;
    if (next == last) result_misuse("build_path: fewer ids than placeholders");
    out.append(pattern.substr(pos, hole - pos));
    auto segment = path_segment(*next++);
    if (!segment) return std::move(segment).error();
    out += *segment;
    pos = hole + 2;
  }
  if (next != last) result_misuse("build_path: more ids than placeholders");
  out.append(pattern.substr(pos));
  return out;
}

}  // namespace

ApiResult<std::string> build_path(std::string_view pattern, std::initializer_list<std::string_view> ids) {
  return fill_path(pattern, ids.begin(), ids.end());
}

ApiResult<std::string> build_path(std::string_view pattern, const std::vector<std::string>& ids) {
  return fill_path(pattern, ids.begin(), ids.end());
}

}  // namespace vaxtel::api

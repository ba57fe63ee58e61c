// URL parsing through libcurl's URL API, form encoding and path segments.

#include "api/url.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <vector>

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

// `raw` as `strip_url_blanks` cleans it, with where each kept byte stands in `raw`, so that
// what is found in the text a parser reads can be cut out of the text as it was given.
struct CleanText {
  std::string text;
  std::vector<std::size_t> from;
};

CleanText clean(std::string_view raw) {
  std::size_t first = 0;
  std::size_t last = raw.size();
  while (first < last && is_c0_or_space(raw[first])) ++first;
  while (last > first && is_c0_or_space(raw[last - 1])) --last;
  CleanText out;
  out.text.reserve(last - first);
  out.from.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) {
    if (raw[i] == '\t' || raw[i] == '\n' || raw[i] == '\r') continue;
    out.text += raw[i];
    out.from.push_back(i);
  }
  return out;
}

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The authority of the cleaned `text` as libcurl reads it: after a scheme and the "/"s
// that follow it, or after two or more leading "/"s (a reference to another host), up to
// the first "/", "?" or "#". A "\" neither starts nor ends it, though the URL Standard
// reads one as a "/" in http and https URLs: `curl_ready` refuses a "\" inside it, so
// that this one reading serves the request, the encoding and what a shown URL leaves out.
// Nullopt when there is none (a path, or a scheme with no "/" after it).
std::optional<Span> authority(std::string_view text) {
  const std::size_t scheme = scheme_length(text);
  std::size_t begin = scheme;
  while (begin < text.size() && text[begin] == '/') ++begin;
  if (begin - scheme < (scheme == 0 ? 2 : 1)) return std::nullopt;
  const std::size_t end = text.find_first_of("/?#", begin);
  return Span{begin, end == std::string_view::npos ? text.size() : end};
}

// The user info of the cleaned `text` of a URL that parses, as libcurl takes it: up to the
// authority's first "@" (a host name holds none; an IPv6 zone may).
std::optional<UserinfoPlace> parsed_userinfo(std::string_view text) {
  const auto span = authority(text);
  if (!span) return std::nullopt;
  const std::size_t at = text.substr(span->begin, span->end - span->begin).find('@');
  if (at == std::string_view::npos) return std::nullopt;
  return UserinfoPlace{span->begin, span->begin + at};
}

// What to leave out of the cleaned `text` of a URL that does not parse, where no reading
// can be trusted: from the authority's start (or the text's, unless it is a path) up to
// the last "@" of the whole text, since a "/", "?" or "#" typed in a password ends the
// authority early.
std::optional<UserinfoPlace> loose_userinfo(std::string_view text) {
  const auto span = authority(text);
  if (!span && text.starts_with('/')) return std::nullopt;
  const std::size_t begin = span ? span->begin : 0;
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos || at < begin) return std::nullopt;
  return UserinfoPlace{begin, at};
}

enum class Reading { parsed, loose };

// The user info to leave out of `raw`, found by `reading` in its cleaned text, as places in
// `raw` itself.
std::optional<UserinfoPlace> hidden_place(std::string_view raw, Reading reading) {
  const CleanText cleaned = clean(raw);
  const auto place = reading == Reading::parsed ? parsed_userinfo(cleaned.text) : loose_userinfo(cleaned.text);
  if (!place) return std::nullopt;
  return UserinfoPlace{cleaned.from[place->begin], cleaned.from[place->at]};
}

std::string without(std::string_view url, const std::optional<UserinfoPlace>& place) {
  if (!place) return std::string(url);
  std::string shown(url.substr(0, place->begin));
  shown += url.substr(place->at + 1);
  return shown;
}

// `url`, which did not parse, as a message about it shows it.
std::string displayed_invalid_url(std::string_view url) { return without(url, hidden_place(url, Reading::loose)); }

std::string invalid_url(std::string_view url, std::string_view reason) {
  return fmt::format("invalid URL {}: {}", debug_quoted(displayed_invalid_url(url)), reason);
}

std::string url_error(std::string_view url, CURLUcode code) { return invalid_url(url, curl_url_strerror(code)); }

// `text` cleaned by `strip_url_blanks`, its path, query and fragment percent-encoded by
// their sets; the authority is left alone. Existing escapes ("%" itself) stay as they are.
std::string standard_encoded(std::string_view raw) {
  const std::string text = strip_url_blanks(raw);
  const auto span = authority(text);
  const std::size_t rest = span ? span->end : 0;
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

// `raw` as libcurl's URL parser is to be given it: `standard_encoded`, refused when it holds
// a NUL, which would cut the C string short, or when its authority holds a "\".
Result<std::string, std::string> curl_ready(std::string_view raw) {
  std::string copy = standard_encoded(raw);
  if (copy.find('\0') != std::string::npos) return Err{url_error(raw, CURLUE_MALFORMED_INPUT)};
  if (const auto span = authority(copy)) {
    if (std::string_view(copy).substr(span->begin, span->end - span->begin).find('\\') != std::string_view::npos) {
      return Err{invalid_url(raw, "its user info or host holds a \"\\\" (write it as %5C)")};
    }
  }
  return Ok{std::move(copy)};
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

std::string strip_url_blanks(std::string_view text) { return clean(text).text; }

Result<ParsedUrl, std::string> parse_url(std::string_view text, std::string_view encoded_query) {
  UrlHandle handle(curl_url());
  if (!handle) return std::string("out of memory while parsing a URL");
  const auto copy = curl_ready(text);
  if (!copy) return copy.error();
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, copy->c_str(), CURLU_URLENCODE);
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
  const auto reference_copy = curl_ready(reference);
  if (!reference_copy) return reference_copy.error();
  const std::string base_copy(base);
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, base_copy.c_str(), CURLU_URLENCODE);
  if (rc != CURLUE_OK) return url_error(base, rc);
  // Setting a relative URL on a handle that holds one resolves it against that one.
  rc = curl_url_set(handle.get(), CURLUPART_URL, reference_copy->c_str(), CURLU_URLENCODE);
  if (rc != CURLUE_OK) return url_error(reference, rc);
  return describe(handle.get(), reference);
}

std::optional<UserinfoPlace> userinfo_to_hide(std::string_view url) {
  return hidden_place(url, parse_url(url) ? Reading::parsed : Reading::loose);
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

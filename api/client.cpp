// The client record, request preparation with its log lines, sending, and the mapping of
// answers to values and errors.

#include "api/client.hpp"

#include <spdlog/logger.h>

#include "api/log.hpp"
#include "api/status.hpp"
#include "api/text.hpp"
#include "api/upper_case.hpp"

namespace vaxtel::api {

namespace {

// `log_response` shows at most this many bytes of a body, cut at a character boundary so a
// multi-byte UTF-8 character is never split.
constexpr std::size_t k_log_preview_bytes = 200;

// Checked first so that `displayed_url` and `debug_pairs` are only built when the line is really
// written.
bool debug_on() { return client_log_enabled(spdlog::level::debug); }

// The pairs as a debug list: [("k", "v"), ("k2", "v2")].
std::string debug_pairs(const QueryPairs& pairs) {
  // For pairs ("page", "1") and ("q", "a b") this gives [("page", "1"), ("q", "a b")]; no pairs
  // give "[]".
  std::string out = "[";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += ", ";
    out += '(';
    out += debug_quoted(pairs[i].first);
    out += ", ";
    out += debug_quoted(pairs[i].second);
    out += ')';
  }
  out += "]";
  return out;
}

bool is_success(int status) { return status >= 200 && status <= 299; }
// Callers test this before `is_success`, so 401 and 403 become `not_authenticated` rather than
// `api`.
bool is_refusal(int status) { return status == 401 || status == 403; }

// A header value may hold TAB, 32-126 and 128-255.
bool valid_header_value(std::string_view value) {
  for (char ch : value) {
    // The cast keeps bytes 128-255 non-negative so they pass; a "\n" in a token fails here, since
    // it would split the header.
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 32 && c != '\t') || c == 127) return false;
  }
  return true;
}

// Whether `path` begins with "http" in any case: schemes are case-insensitive, so
// "HTTP://h/x" is as absolute as "http://h/x".
bool begins_with_http(std::string_view path) {
  constexpr std::string_view k_http = "http";
  if (path.size() < k_http.size()) return false;
  for (std::size_t i = 0; i < k_http.size(); ++i) {
    // `k_http[i] - 'a' + 'A'` is the upper-case letter, so each position accepts either case:
    // "HtTp" passes.
    if (path[i] != k_http[i] && path[i] != k_http[i] - 'a' + 'A') return false;
  }
  return true;
}

std::string joined_url(const ApiClient& client, std::string_view path) {
  std::string url = client.base_url();
  url += path;
  return url;
}

// Exact match on the upper-cased name; any other method, such as HEAD, gives nullopt.
std::optional<Method> method_from_name(std::string_view upper) {
  if (upper == "GET") return Method::get;
  if (upper == "PUT") return Method::put;
  if (upper == "POST") return Method::post;
  if (upper == "PATCH") return Method::patch;
  if (upper == "DELETE") return Method::delete_;
  return std::nullopt;
}

}  // namespace

ApiClient::ApiClient(std::string_view base_url, std::optional<std::string> token, std::optional<std::string> api_key,
                     HttpSettings settings)
    : m_base_url(trim_base_url(base_url)),
      m_token(std::move(token)),
      m_api_key(std::move(api_key)),
      m_http(std::make_shared<HttpClient>(settings)) {
  // `m_origin` stays nullopt when the trimmed base URL does not parse.
  if (auto parsed = parse_url(m_base_url)) m_origin = parsed->origin;
}

std::string trim_base_url(std::string_view base_url) {
  std::string trimmed = strip_url_blanks(base_url);
  // "/" never occurs inside a multi-byte UTF-8 character, so this cuts whole characters.
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

ApiClient new_client(std::string_view base_url, HttpSettings settings) {
  return ApiClient(base_url, std::nullopt, std::nullopt, settings);
}

ApiClient new_client_with_token(std::string_view base_url, std::string_view token, HttpSettings settings) {
  return ApiClient(base_url, std::string(token), std::nullopt, settings);
}

ApiClient new_client_with_api_key(std::string_view base_url, std::string_view api_key, HttpSettings settings) {
  return ApiClient(base_url, std::nullopt, std::string(api_key), settings);
}

namespace {

// The request line a credentialed request logs, by its shape.
void log_request_line(const Request& request, std::string_view joined_url) {
  // Only requests with Credential::attached reach this function.
  if (!debug_on()) return;
  const std::string url = displayed_url(joined_url);
  switch (request.method) {
    case Method::get:
      // A present query logs its pairs even when empty ("GET {url} ?[]"); an absent one logs the
      // URL alone.
      if (request.query) {
        client_log().debug("GET {} ?{}", url, debug_pairs(*request.query));
      } else {
        client_log().debug("GET {}", url);
      }
      return;
    case Method::post:
      // The body's content is never logged, only whether there is one.
      if (request.body) {
        client_log().debug("POST {}", url);
      } else {
        client_log().debug("POST {} (empty)", url);
      }
      return;
    case Method::delete_: client_log().debug("DELETE {}", url); return;
    default: client_log().debug("{} {}", method_name(request.method), url); return;
  }
}

// The credential header of `client`, or nullopt when it has none.
std::optional<HeaderField> credential_of(const ApiClient& client) {
  // The API key is tested first, so it wins if both are set; the constructors shown set at most
  // one.
  if (client.api_key()) return HeaderField{"x-vaxtel-api-key", *client.api_key()};
  if (client.token()) return HeaderField{"Authorization", "Bearer " + *client.token()};
  return std::nullopt;
}

// `url` with `pairs` form-encoded into its query, as an HTTP request of `method`.
PreparedRequest new_request(const ApiClient& client, Method method, std::string_view url, const QueryPairs& pairs) {
  // The pairs are form-encoded and handed to the parser apart from the URL; a parse failure
  // becomes `http` with the parser's text.
  auto parsed = parse_url(url, form_encode_pairs(pairs));
  if (!parsed) return ApiError::http(std::move(parsed).error());
  HttpRequest request;
  request.method = method;
  request.url = std::move(parsed->text);
  // Records the only origin the credential may go to; see `prepare`.
  request.credential_origin = client.origin();
  return request;
}

// Adds the credential; see `prepare` for the order of its failures.
PreparedRequest attach_credential(const ApiClient& client, PreparedRequest request) {
  auto field = credential_of(client);
  // Tested before the earlier result, so a missing credential is reported as `not_authenticated`
  // even when the URL already failed to parse.
  if (!field) return ApiError::not_authenticated();
  if (!request) return request;
  if (!valid_header_value(field->value)) {
    // The value itself is a secret: name the header only.
    return ApiError::http("invalid value for header " + field->name + ": it holds a control character");
  }
  // The value is checked only on a request that is still good; a failed one passes through
  // unchanged.
  request->credential = std::move(*field);
  return request;
}

}  // namespace

PreparedRequest prepare(const ApiClient& client, Request request) {
  // Ids are checked before anything is logged, so an id of ".." fails without a request line.
  auto path = build_path(request.path, request.ids);
  if (!path) return std::move(path).error();
  std::string url = client.base_url();
  url += *path;
  // A static empty list lets `pairs` be a reference in both cases without copying the query.
  static const QueryPairs no_pairs;
  const QueryPairs& pairs = request.query ? *request.query : no_pairs;
  const bool attached = request.credential == Credential::attached;
  // Logged before the URL is parsed, so a request that then fails still leaves its request line.
  if (attached) log_request_line(request, url);
  PreparedRequest prepared = new_request(client, request.method, url, pairs);
  // A Credential::none request goes without a header even when the client has a credential.
  if (attached) prepared = attach_credential(client, std::move(prepared));
  // The body and its content type are set only on a request that is still good.
  if (prepared && request.body) {
    prepared->body = std::move(*request.body);
    prepared->content_type = "application/json";
  }
  return prepared;
}

std::vector<ApiResult<RawResponse>> send_prepared(const ApiClient& client, std::vector<PreparedRequest> requests) {
  std::vector<HttpRequest> ready;
  // Maps each position in `ready` back to its position in `requests`: for [ok, error, ok] it holds
  // [0, 2], so `answers[1]` lands in slot 2.
  std::vector<std::size_t> ready_index;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i]) {
      ready.push_back(std::move(*requests[i]));
      ready_index.push_back(i);
    }
  }
  // Nothing is performed when every request already failed.
  auto answers =
      ready.empty() ? std::vector<Result<RawResponse, std::string>>{} : client.http().perform(std::move(ready));
  // Optional slots because results arrive in two passes; the final loop dereferences each, relying
  // on `perform` giving one answer per sent request, in order.
  std::vector<std::optional<ApiResult<RawResponse>>> slots(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (!requests[i]) slots[i].emplace(std::move(requests[i]).error());
  }
  for (std::size_t k = 0; k < answers.size(); ++k) {
    if (answers[k]) {
      slots[ready_index[k]].emplace(std::move(*answers[k]));
    } else {
      slots[ready_index[k]].emplace(ApiError::http(std::move(answers[k]).error()));
    }
  }
  std::vector<ApiResult<RawResponse>> results;
  results.reserve(slots.size());
  for (auto& slot : slots) results.push_back(std::move(*slot));
  return results;
}

std::string extract_error_message(std::string_view body) {
  // {"message":"no"} gives "no"; {"message":5}, a JSON array or text that is not JSON gives the
  // whole body.
  auto value = parse_json(body);
  if (value && value->is_object()) {
    auto it = value->find("message");
    if (it != value->end() && it->is_string()) return it->get<std::string>();
  }
  return std::string(body);
}

void log_response(const RawResponse& response) {
  if (!debug_on()) return;
  // The "..." is appended even when the body is shorter than the cut.
  client_log().debug("Response ({}): {}...", status_text(response.status),
                     cut_at_char_boundary(response.body, k_log_preview_bytes));
}

ApiResult<std::string> check_response(ApiResult<RawResponse> sent) {
  if (!sent) return std::move(sent).error();
  RawResponse& response = *sent;
  // An unread body fails before the log line; the answer is logged before the status checks, so
  // refusals and errors appear in the log too.
  if (response.body_error) return ApiError::http(std::move(*response.body_error));
  log_response(response);
  if (is_refusal(response.status)) return ApiError::not_authenticated();
  if (!is_success(response.status)) return ApiError::api(response.status, extract_error_message(response.body));
  return std::move(response.body);
}

ApiResult<void> check_bodiless_response(ApiResult<RawResponse> sent) {
  if (!sent) return std::move(sent).error();
  const RawResponse& response = *sent;
  // The refusal test comes first; on 2xx a body read error is ignored, and on another status an
  // unread body yields an empty message.
  if (is_refusal(response.status)) return ApiError::not_authenticated();
  if (is_success(response.status)) return {};
  return ApiError::api(response.status, extract_error_message(response.body_error ? "" : response.body));
}

ApiResult<JsonDocument> request_raw(const ApiClient& client, std::string_view method, std::string_view path,
                                    std::optional<std::string_view> body, std::optional<Origin>* withheld_from) {
  // An absolute URL is used as given; the credential is still attached, but limited to the base
  // URL's origin.
  const std::string url = begins_with_http(path) ? std::string(path) : joined_url(client, path);
  // Logged with the method as typed and before it is checked, so an unknown method still shows up
  // in the log.
  client_log().debug("{} {}", method, displayed_url(url));

  // Upper-casing first lets "get" and "Get" both match.
  const std::string upper = unicode_upper(method);
  const auto parsed_method = method_from_name(upper);
  if (!parsed_method) return ApiError::unexpected_response("Unknown HTTP method: " + upper);

  PreparedRequest request = attach_credential(client, new_request(client, *parsed_method, url, {}));
  // Only a missing credential returns here; another preparation error stays in `request`, so the
  // body is still parsed first and a JSON error wins over an unparsable URL.
  if (!request && request.error().kind == ApiErrorKind::not_authenticated) return std::move(request).error();
  if (body) {
    auto value = parse_json(*body);
    if (!value) return ApiError::from_json(std::move(value).error());
    if (request) {
      // The body is sent re-serialized in compact form, not as the caller typed it.
      request->body = to_compact(*value);
      request->content_type = "application/json";
    }
  }

  std::vector<PreparedRequest> one;
  one.push_back(std::move(request));
  auto sent = std::move(send_prepared(client, std::move(one)).front());
  if (!sent) return std::move(sent).error();
  RawResponse& response = *sent;
  // Set before any status check, so the caller learns of a withheld credential on failed answers
  // too.
  if (withheld_from != nullptr) *withheld_from = response.credential_withheld_from;
  if (response.body_error) return ApiError::http(std::move(*response.body_error));
  log_response(response);
  // Unlike `check_response`, 401 and 403 give `api` here, with the whole body as the message.
  if (!is_success(response.status)) return ApiError::api(response.status, std::move(response.body));
  // An empty answer (a 204, say) worked; a page that is not JSON did not.
  auto answer = JsonDocument::from_body(response.body.empty() ? std::string("null") : std::move(response.body));
  if (!answer) return ApiError::from_json(std::move(answer).error());
  return std::move(*answer);
}

}  // namespace vaxtel::api

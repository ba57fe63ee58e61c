#pragma once
// ApiClient and the request machinery every call to the server goes through: preparing
// requests (URL, query, body, credential), sending one or several at once, and turning
// answers into values or an ApiError. Request and response lines go to client_log().

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api_error.hpp"
#include "api/http.hpp"
#include "api/json_reader.hpp"
#include "api/url.hpp"

namespace vaxtel::api {

// The server's base URL, at most one credential and one HTTP client (shared by copies).
// Immutable once built; copies share one connection pool and so one thread (see
// HttpClient).
class ApiClient {
 public:
  // Without any trailing "/"; may keep a path after the host.
  const std::string& base_url() const { return m_base_url; }
  const std::optional<std::string>& token() const { return m_token; }
  const std::optional<std::string>& api_key() const { return m_api_key; }
  HttpClient& http() const { return *m_http; }
  // The origin of the base URL; nullopt when the base URL does not parse. The credential
  // is sent to this origin only.
  const std::optional<Origin>& origin() const { return m_origin; }

 private:
  friend ApiClient new_client(std::string_view, HttpSettings);
  friend ApiClient new_client_with_token(std::string_view, std::string_view, HttpSettings);
  friend ApiClient new_client_with_api_key(std::string_view, std::string_view, HttpSettings);
  ApiClient(std::string_view base_url, std::optional<std::string> token, std::optional<std::string> api_key,
            HttpSettings settings);

  std::string m_base_url;
  std::optional<std::string> m_token;
  std::optional<std::string> m_api_key;
  std::optional<Origin> m_origin;
  std::shared_ptr<HttpClient> m_http;
};

// `base_url` without its trailing "/" characters ("/" alone gives "").
std::string trim_base_url(std::string_view base_url);

// Clients for `base_url` (trimmed) with no credential, a bearer `token` or an `api_key`,
// each with a new HTTP client. They cannot fail: an unusable URL fails each request with
// the `http` kind; a client that libcurl cannot build stops the program (exit 101).
// `settings` exist for tests; the program keeps the defaults.
ApiClient new_client(std::string_view base_url, HttpSettings settings = {});
ApiClient new_client_with_token(std::string_view base_url, std::string_view token, HttpSettings settings = {});
ApiClient new_client_with_api_key(std::string_view base_url, std::string_view api_key,
                                  HttpSettings settings = {});

// A request ready to send, or the error that will be its result without anything sent.
using PreparedRequest = ApiResult<HttpRequest>;

// ---- Building blocks (no log lines; nothing is sent).

// A request of `method` for the absolute `url`, with `pairs` form-encoded into its query.
// A URL that does not parse makes an `http` error that `send` reports.
PreparedRequest new_request(const ApiClient& client, Method method, std::string_view url,
                            const QueryPairs& pairs = {});
// Adds `json_text` as the body with Content-Type "application/json".
PreparedRequest with_json_body(PreparedRequest request, std::string json_text);
// Adds the credential: "x-vaxtel-api-key" when the client has an API key, else
// "Authorization: Bearer {token}". It goes only to the client's origin (also across
// redirects). Fails with `not_authenticated` when the client has neither (whatever else
// is wrong with `request`), then keeps an earlier failure of `request`, then fails with
// `http` when the value holds a byte other than TAB, 32-126 and 128-255.
PreparedRequest apply_auth(const ApiClient& client, PreparedRequest request);

// ---- Prepared forms of the helpers, for requests sent together with `send_all`. Each
// ---- writes its request line ("GET {}", "GET {} ?{}", "POST {}", "POST {} (empty)",
// ---- "DELETE {}") when called. `path` begins with "/" and is joined to the base URL.

PreparedRequest prepare_get(const ApiClient& client, std::string_view path);
PreparedRequest prepare_get_with_query(const ApiClient& client, std::string_view path, const QueryPairs& pairs);
// `json_body` is the compact JSON text to send (see `json_text`).
PreparedRequest prepare_post_json(const ApiClient& client, std::string_view path, std::string json_body);
PreparedRequest prepare_post_empty(const ApiClient& client, std::string_view path);
PreparedRequest prepare_delete(const ApiClient& client, std::string_view path);

// A request that carries no credential (health check, tracking sends, server
// configuration, public share lookup); no request line is logged. `json_body`, when
// given, is sent as "application/json".
PreparedRequest prepare_without_credential(const ApiClient& client, Method method, std::string_view path,
                                           const QueryPairs& pairs = {},
                                           std::optional<std::string> json_body = std::nullopt);

// ---- Sending.

// Sends `request` and waits for its answer. Fails with the prepared error, or with
// `http` when the request cannot be sent or answered (time-outs included).
ApiResult<RawResponse> send(const ApiClient& client, PreparedRequest request);
// Sends all `requests` at once on the client's connection pool and waits for every
// answer; results in the order of `requests`, each failing on its own as `send`.
std::vector<ApiResult<RawResponse>> send_all(const ApiClient& client, std::vector<PreparedRequest> requests);

// ---- Answers.

// The message of a failed answer: the "message" member of a JSON object `body` when it
// is a string, else the whole `body`. It cannot fail.
std::string extract_error_message(std::string_view body);

// Logs "Response ({status}): {first 200 bytes of the body}..." when debug lines are on.
void log_response(const RawResponse& response);

// The checks of `handle_response` before decoding: passes on a failed `sent`; fails with
// `http` when the body could not be read, `not_authenticated` on 401 and 403, `api` with
// the status and `extract_error_message` on any other status outside 200-299; logs the
// answer. Gives the body text of a 2xx answer.
ApiResult<std::string> check_response(ApiResult<RawResponse> sent);

// `sent` checked as `check_response` does, then its body decoded as one `T` (a record,
// a list, or nlohmann::json). Fails with `json` when the body is not a `T` (an empty
// body included).
template <class T>
ApiResult<T> handle_response(ApiResult<RawResponse> sent) {
  auto body = check_response(std::move(sent));
  if (!body) return std::move(body).error();
  auto decoded = decode<T>(*body);
  if (!decoded) return ApiError::from_json(std::move(decoded).error());
  return std::move(*decoded);
}

// ---- Request helpers: prepare, send and check in one call.

// A value as compact JSON for a request body: an untyped value, or a record with its
// absent optional members left out. It cannot fail (invalid UTF-8 becomes U+FFFD).
template <class Body>
std::string json_text(const Body& body) {
  if constexpr (std::is_same_v<Body, nlohmann::json> || std::is_same_v<Body, nlohmann::ordered_json>) {
    return to_compact(body);
  } else {
    return record_to_compact(body, AbsentMembers::omit);
  }
}

// GET `path`; the answer decoded as `T`. Fails as `apply_auth`, `send` and
// `handle_response`.
template <class T>
ApiResult<T> get(const ApiClient& client, std::string_view path) {
  return handle_response<T>(send(client, prepare_get(client, path)));
}

// GET `path` with `pairs` as its query, in order; an empty list adds no "?".
template <class T>
ApiResult<T> get_with_query(const ApiClient& client, std::string_view path, const QueryPairs& pairs) {
  return handle_response<T>(send(client, prepare_get_with_query(client, path, pairs)));
}

// POST `body` as compact JSON to `path`; the answer decoded as `T`.
template <class T, class Body>
ApiResult<T> post_json(const ApiClient& client, std::string_view path, const Body& body) {
  return handle_response<T>(send(client, prepare_post_json(client, path, json_text(body))));
}

// POST without a body; the answer as an untyped value.
ApiResult<nlohmann::json> post_empty(const ApiClient& client, std::string_view path);

// DELETE `path`. A 2xx answer succeeds without its body being looked at; 401 and 403 give
// `not_authenticated`; another status gives `api` (an unreadable body as an empty one).
// Writes no response line.
ApiResult<void> del(const ApiClient& client, std::string_view path);

// The request of the `api` command: `method` in any case, compared after Unicode
// upper-casing (GET, PUT, POST, PATCH, DELETE; else `unexpected_response` "Unknown HTTP
// method: {}" with the upper-cased name), `path` joined to the base URL unless it begins
// with "http", `body` a JSON text sent compact (`json` error when it is not JSON). The
// credential goes to the base URL's origin only. A 2xx answer gives its body as JSON, or
// null when it is empty or not JSON; any other status gives `api` with the whole body.
// Logs "{method} {url}" and the response line.
ApiResult<nlohmann::json> request_raw(const ApiClient& client, std::string_view method, std::string_view path,
                                      std::optional<std::string_view> body);

}  // namespace vaxtel::api

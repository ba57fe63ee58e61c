#pragma once
// ApiClient and the one way every call reaches the server: a request description
// (method, path with encoded ids, query, body, credential or none), prepared by one
// function, sent alone or with others, its answer turned into a typed value or an
// ApiError. Request and response lines go to client_log().

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api_error.hpp"
#include "api/http.hpp"
#include "api/json_document.hpp"
#include "api/json_records.hpp"
#include "api/url.hpp"

namespace vaxtel::api {

// The server's base URL, at most one credential and one HTTP client (shared by copies).
// Immutable once built; copies share one connection pool and so one thread (see
// HttpClient).
class ApiClient {
 public:
  // Without surrounding blanks and any trailing "/"; may keep a path after the host.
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

// `base_url` cleaned as URL parsers clean it (`strip_url_blanks`), then without its
// trailing "/" characters ("/" alone gives "").
std::string trim_base_url(std::string_view base_url);

// Clients for `base_url` (trimmed) with no credential, a bearer `token` or an `api_key`,
// each with a new HTTP client. They cannot fail: an unusable URL fails each request with
// the `http` kind; a client that libcurl cannot build stops the program (exit 101).
// `settings` exist for tests; the program keeps the defaults.
ApiClient new_client(std::string_view base_url, HttpSettings settings = {});
ApiClient new_client_with_token(std::string_view base_url, std::string_view token, HttpSettings settings = {});
ApiClient new_client_with_api_key(std::string_view base_url, std::string_view api_key, HttpSettings settings = {});

// Whether a request carries the client's credential. The login, the health check,
// tracking sends, the server configuration and the public share lookup go without.
enum class Credential { attached, none };

// One request to the server, described; nothing is sent or logged until it is prepared.
struct Request {
  Method method = Method::get;
  // Begins with "/" and is joined to the base URL; each "{}" is replaced in order by the
  // next of `ids`, encoded as one path segment. Placeholders and ids must pair up.
  std::string path = {};
  std::vector<std::string> ids = {};
  // Sent in order, repeats kept. Absent and empty send the same URL; only the log line
  // differs ("GET {url} ?[...]" for a query, even an empty one).
  std::optional<QueryPairs> query = {};
  // Compact JSON, sent as "application/json"; absent: no body.
  std::optional<std::string> body = {};
  Credential credential = Credential::attached;
};

// A request and the type its answer decodes to: a record with a schema, a list of them,
// a text, or nlohmann::json for any value. `void` ignores the body of a 2xx answer (a
// deletion's), and its answer is not logged.
template <class T>
struct Call {
  Request request;
};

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

// A request ready to send, or the error that will be its result without anything sent.
using PreparedRequest = ApiResult<HttpRequest>;

// Prepares `request` for `client`. Fails, with nothing logged, with `invalid_id` for an
// id of "", "." or ".."; then logs the request line of a request with a credential
// ("GET {url}", "GET {url} ?{pairs}", "POST {url}", "POST {url} (empty)", "DELETE {url}",
// else "{METHOD} {url}"); then fails with `not_authenticated` when the credential is
// attached and the client has none, with `http` when the URL does not parse, and with
// `http` when the credential's value holds a byte other than TAB, 32-126 and 128-255.
// The credential is "x-vaxtel-api-key" when the client has an API key, else
// "Authorization: Bearer {token}"; it goes to the client's origin only (also across
// redirects). The body is moved, not copied, from a request given as a temporary.
PreparedRequest prepare(const ApiClient& client, Request request);

// Sends prepared requests at once on the client's connection pool and waits for every
// answer; results in the order of `requests`, each failing on its own with the prepared
// error or with `http` when it cannot be sent or answered (time-outs included).
std::vector<ApiResult<RawResponse>> send_prepared(const ApiClient& client, std::vector<PreparedRequest> requests);

// The message of a failed answer: the "message" member of a JSON object `body` when it
// is a string, else the whole `body`. It cannot fail.
std::string extract_error_message(std::string_view body);

// Logs "Response ({status}): {first 200 bytes of the body}..." when debug lines are on.
void log_response(const RawResponse& response);

// The checks of an answer before decoding: passes on a failed `sent`; fails with `http`
// when the body could not be read, `not_authenticated` on 401 and 403, `api` with the
// status and `extract_error_message` on any other status outside 200-299; logs the
// answer. Gives the body text of a 2xx answer.
ApiResult<std::string> check_response(ApiResult<RawResponse> sent);

// A DELETE's answer: 2xx succeeds without the body being looked at; 401 and 403 give
// `not_authenticated`; another status gives `api` (an unreadable body as an empty one).
// Nothing is logged.
ApiResult<void> check_bodiless_response(ApiResult<RawResponse> sent);

// A type that reads itself from the body it takes over, so that a large member can stay
// where it lies instead of being copied: `static Result<T, JsonError> from_body(std::string)`.
template <class T>
concept TakesBody = requires(std::string body) {
  { T::from_body(std::move(body)) } -> std::same_as<Result<T, JsonError>>;
};

// `sent` checked, then decoded as `T` (see Call). Fails with `json` when the body is not
// a `T`, an empty body included.
template <class T>
ApiResult<T> read_answer(ApiResult<RawResponse> sent) {
  if constexpr (std::is_void_v<T>) {
    return check_bodiless_response(std::move(sent));
  } else {
    auto body = check_response(std::move(sent));
    if (!body) return std::move(body).error();
    auto decoded = [&] {
      if constexpr (TakesBody<T>) {
        return T::from_body(std::move(*body));
      } else {
        return decode<T>(*body);
      }
    }();
    if (!decoded) return ApiError::from_json(std::move(decoded).error());
    return std::move(*decoded);
  }
}

// Prepares, sends and reads one call. Fails as `prepare`, `send_prepared` and
// `read_answer` do.
template <class T>
ApiResult<T> send(const ApiClient& client, Call<T> call) {
  std::vector<PreparedRequest> one;
  one.push_back(prepare(client, std::move(call.request)));
  return read_answer<T>(std::move(send_prepared(client, std::move(one)).front()));
}

// Sends all `calls` at once and waits for every answer; each result has its call's type
// and fails on its own as `send`.
template <class... T>
std::tuple<ApiResult<T>...> send_all(const ApiClient& client, const Call<T>&... calls) {
  std::vector<PreparedRequest> prepared;
  prepared.reserve(sizeof...(T));
  (prepared.push_back(prepare(client, calls.request)), ...);
  auto answers = send_prepared(client, std::move(prepared));
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::tuple<ApiResult<T>...>(read_answer<T>(std::move(answers[I]))...);
  }
  (std::index_sequence_for<T...>{});
}

// The request of the `api` command: `method` in any case, compared after Unicode
// upper-casing (GET, PUT, POST, PATCH, DELETE; else `unexpected_response` "Unknown HTTP
// method: {}" with the upper-cased name), `path` joined to the base URL unless it begins
// with "http" in any case, `body` a JSON text sent compact (`json` error when it is not
// JSON). The credential goes to the base URL's origin only; when an answer came from an
// origin it was held back from, `*withheld_from` (if given) is set to that origin. A 2xx
// answer gives its body as a checked JSON text (see JsonDocument), null when it is empty,
// and `json` when it is not one JSON value;
// any other status gives `api` with the whole body. Logs "{method} {url}" and the
// response line.
ApiResult<JsonDocument> request_raw(const ApiClient& client, std::string_view method, std::string_view path,
                                    std::optional<std::string_view> body,
                                    std::optional<Origin>* withheld_from = nullptr);

}  // namespace vaxtel::api

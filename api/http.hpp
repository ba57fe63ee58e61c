#pragma once
// The HTTP layer over libcurl: one multi handle per client owns the connection pool, and
// a batch of requests runs as transfers on it, driven in the calling thread. Redirects
// are followed here so that the credential only ever goes to its own origin.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/env.hpp"
#include "api/result.hpp"
#include "api/url.hpp"

namespace vaxtel::api {

enum class Method { get, post, put, patch, delete_ };

// "GET", "POST", "PUT", "PATCH" or "DELETE".
std::string_view method_name(Method method);

struct HeaderField {
  std::string name;
  std::string value;
};

// One request, ready to go: its URL is parsed and normalised, its header values checked.
struct HttpRequest {
  Method method = Method::get;
  std::string url;
  std::optional<std::string> body;          // sent as is; absent: no body
  std::optional<std::string> content_type;  // with the body
  // Attached to each hop whose origin is `credential_origin`, until a hop goes elsewhere:
  // no later hop gets it, even back at that origin.
  std::optional<HeaderField> credential;
  std::optional<Origin> credential_origin;
};

// An answer whose status line and headers arrived.
struct RawResponse {
  int status = 0;
  std::string body;                       // whole body, invalid UTF-8 replaced by U+FFFD
  std::optional<std::string> body_error;  // set when reading the body failed midway
  // The origin that answered, when the request's credential was held back from it.
  std::optional<Origin> credential_withheld_from;
};

// Time limits of a client. The defaults are the program's; tests pass shorter ones.
struct HttpSettings {
  std::chrono::milliseconds connect_timeout{10'000};  // per connection, TLS handshake included
  std::chrono::milliseconds request_timeout{30'000};  // start to last body byte, redirects included
};

// The proxy for a request with URL scheme `scheme`: HTTP_PROXY/http_proxy for "http"
// (ignored while REQUEST_METHOD is set), HTTPS_PROXY/https_proxy for "https", else
// ALL_PROXY/all_proxy; an upper-case variable before its lower-case twin, an empty value
// as unset. Nullopt when none applies.
std::optional<std::string> proxy_for_scheme(std::string_view scheme, EnvLookup env = process_env);
// NO_PROXY, else no_proxy (libcurl's list syntax), or "" when neither is set.
std::string no_proxy_list(EnvLookup env = process_env);

// Why a redirect with `status` from a request to `from` on to `to` is not followed, or
// nullopt when it is: no write is turned into a GET (as a 303 does to any method but GET,
// and 301 and 302 to a POST), the request's `body`, and any method but GET, go to no other
// origin, and nothing leaves https for http. The first of these to apply is the reason.
std::optional<std::string> redirect_refusal(int status, const Origin& from, const Origin& to, Method method,
                                            const std::optional<std::string>& body);

// Stops the program (exit status 101) with "failed to build HTTP client: {cause}" on
// standard error. The one place that reports a client that cannot be built.
[[noreturn]] void http_client_build_failed(std::string_view cause);

// One connection pool and its settings. User agent "vaxtel-cli/0.1.0", Accept "*/*",
// HTTP/1.1 only, TLS 1.2 at least with certificate and host-name verification against
// the system's CA list, http and https only, no cookies, no decompression, idle
// connections kept 90 s, at most 10 redirects, proxies from the environment.
//
// Not for use from two threads at once (libcurl handles are not); copies of an ApiClient
// share one HttpClient and so belong to one thread.
class HttpClient {
 public:
  // Stops the program through `http_client_build_failed` when libcurl cannot be set up.
  explicit HttpClient(HttpSettings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const HttpSettings& settings() const { return m_settings; }

  // Sends every request at once and waits for all of them; the results are in the order
  // of `requests`. Each fails on its own with a text naming the URL without its user info
  // (connection, TLS, time-out, too many redirects, a redirect to an unusable URL, a
  // redirect refused by `redirect_refusal`); a failure while reading the body after the
  // status arrived is a response with `body_error` set. 307 and 308 keep the method and body.
  std::vector<Result<RawResponse, std::string>> perform(std::vector<HttpRequest> requests);

 private:
  struct Transfer;
  bool start_hop(Transfer& transfer);
  void finish_hop(Transfer& transfer, int curl_code);

  HttpSettings m_settings;
  void* m_multi = nullptr;  // CURLM*
};

}  // namespace vaxtel::api

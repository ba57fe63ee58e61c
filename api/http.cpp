// The libcurl side of the client: building transfers, driving them on the multi handle,
// following redirects one hop at a time, and choosing proxies from the environment.

#include "api/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include <fmt/format.h>

#include "api/text.hpp"
#include "api/utf8.hpp"
#include "api/version.hpp"

namespace vaxtel::api {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr int k_max_redirects = 10;
constexpr long k_idle_connection_seconds = 90;

void global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) http_client_build_failed(curl_easy_strerror(result));
}

CURLM* multi_of(void* handle) { return static_cast<CURLM*>(handle); }

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the header lines of the current hop said. libcurl hands over one whole line at a
// time for every response of the hop (interim 1xx answers included), so the state is
// reset at each status line.
struct HeaderState {
  int line_status = 0;
  bool done = false;  // the final response's header block ended
  std::optional<std::string> location;
  // A callback ran out of memory: no exception may cross libcurl's C frames, so the
  // callback stops the transfer instead, and the hop fails with this as its reason.
  bool out_of_memory = false;
};

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<HeaderState*>(user);
  const std::string_view line(data, size * count);
  try {
    if (line.starts_with("HTTP/")) {
      const std::size_t space = line.find(' ');
      state.line_status =
          space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
      state.done = false;
      state.location.reset();
    } else if (trim(line).empty()) {
      if (state.line_status >= 200) state.done = true;
    } else if (starts_with_nocase(line, "location:")) {
      state.location = std::string(trim(line.substr(9)));
    }
  } catch (const std::bad_alloc&) {
    state.out_of_memory = true;
    return 0;
  }
  return size * count;
}

std::optional<std::string> non_empty(const EnvLookup& env, std::string_view name) {
  auto value = env(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> upper_then_lower(const EnvLookup& env, std::string_view upper, std::string_view lower) {
  if (auto value = non_empty(env, upper)) return value;
  return non_empty(env, lower);
}

}  // namespace

std::string_view method_name(Method method) {
  switch (method) {
    case Method::get: return "GET";
    case Method::post: return "POST";
    case Method::put: return "PUT";
    case Method::patch: return "PATCH";
    case Method::delete_: return "DELETE";
  }
  return "GET";
}

std::optional<std::string> proxy_for_scheme(std::string_view scheme, EnvLookup env) {
  if (scheme == "http") {
    // Under CGI, HTTP_PROXY can be set by the client's request header "Proxy:".
    if (!env("REQUEST_METHOD")) {
      if (auto proxy = upper_then_lower(env, "HTTP_PROXY", "http_proxy")) return proxy;
    }
  } else if (scheme == "https") {
    if (auto proxy = upper_then_lower(env, "HTTPS_PROXY", "https_proxy")) return proxy;
  }
  return upper_then_lower(env, "ALL_PROXY", "all_proxy");
}

std::string no_proxy_list(EnvLookup env) { return upper_then_lower(env, "NO_PROXY", "no_proxy").value_or(""); }

std::optional<std::string> redirect_refusal(int status, const Origin& from, const Origin& to, Method method,
                                            const std::optional<std::string>& body) {
  // A 303 asks for a GET of the new place, and 301 and 302 do so for a POST. A write
  // turned into a read would be answered as though it had been done.
  const bool to_get =
      (status == 303 && method != Method::get) || ((status == 301 || status == 302) && method == Method::post);
  if (to_get) return fmt::format("it would turn a {} into a GET", method_name(method));
  // A body (a password, say) is meant for the server it was sent to.
  if (body && to != from) return "it would take the request body to another origin";
  // Another origin would answer a write for the server it was meant for, and its success
  // would read as ours.
  if (method != Method::get && to != from) {
    return fmt::format("it would take a {} to another origin", method_name(method));
  }
  if (from.scheme == "https" && to.scheme == "http") return "it leaves https for http";
  return std::nullopt;
}

void http_client_build_failed(std::string_view cause) {
  std::fprintf(stderr, "failed to build HTTP client: %.*s\n", static_cast<int>(cause.size()), cause.data());
  std::fflush(stderr);
  std::_Exit(101);
}

// One request on its way, across its redirect hops.
struct HttpClient::Transfer {
  HttpRequest request;  // the current hop's method, URL and body
  Clock::time_point deadline;
  int redirects = 0;
  Origin origin;                     // of the current hop
  bool credential_withheld = false;  // from the current hop

  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::string body;
  HeaderState header;

  std::optional<Result<RawResponse, std::string>> result;

  ~Transfer() { release(nullptr); }

  // Appends to the body. Space for the whole body is reserved once the answer has said
  // how long it is: grown by doubling alone, a large body can take twice its size, and
  // the old block and the new one are both held while it moves.
  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.body.empty()) {
      curl_off_t length = -1;
      if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
          static_cast<std::uint64_t>(length) <= t.body.max_size()) {
        try {
          t.body.reserve(static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
          // A length no memory can hold: the body grows as it arrives instead.
        }
      }
    }
    try {
      t.body.append(data, size * count);
    } catch (const std::bad_alloc&) {
      t.header.out_of_memory = true;
      std::string().swap(t.body);
      return 0;
    }
    return size * count;
  }

  void release(CURLM* multi) {
    if (easy != nullptr) {
      if (multi != nullptr) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      easy = nullptr;
    }
    curl_slist_free_all(headers);
    headers = nullptr;
  }

  void fail(std::string_view detail) {
    result = Result<RawResponse, std::string>(
        Err{fmt::format("request to {} failed: {}", displayed_url(request.url), detail)});
  }

  std::string curl_detail(CURLcode code) const {
    std::string_view text = curl_easy_strerror(code);
    if (error_buffer[0] == '\0' || text == error_buffer) return std::string(text);
    return fmt::format("{} ({})", text, error_buffer);
  }
};

HttpClient::HttpClient(HttpSettings settings) : m_settings(settings) {
  global_init();
  m_multi = curl_multi_init();
  if (m_multi == nullptr) http_client_build_failed("curl_multi_init gave no handle (out of memory)");
}

HttpClient::~HttpClient() { curl_multi_cleanup(multi_of(m_multi)); }

bool HttpClient::start_hop(Transfer& t) {
  const auto now = Clock::now();
  if (now >= t.deadline) {
    t.fail(fmt::format("timed out after {} ms", m_settings.request_timeout.count()));
    return false;
  }
  const long remaining_ms = std::max<long>(1, static_cast<long>(duration_cast<milliseconds>(t.deadline - now).count()));
  const long connect_ms = std::min<long>(remaining_ms, static_cast<long>(m_settings.connect_timeout.count()));

  auto parsed = parse_url(t.request.url);
  if (!parsed) {
    t.result = Result<RawResponse, std::string>(Err{parsed.error()});
    return false;
  }
  const Origin& origin = parsed->origin;
  const bool base_origin = t.request.credential_origin && *t.request.credential_origin == origin;
  // Once a hop has been elsewhere, the next URL is another server's choice: coming back
  // to ours, it would choose an authenticated request against it.
  if (!base_origin) t.request.credential_origin.reset();
  t.origin = origin;
  t.credential_withheld = t.request.credential && !base_origin;
  // A user name in the URL of another host is no credential of ours: a path such as
  // "@other.example/x" turns the base URL's host into one.
  std::string url = t.request.url;
  if (!base_origin) {
    auto stripped = without_userinfo(url);
    if (!stripped) {
      t.result = Result<RawResponse, std::string>(Err{stripped.error()});
      return false;
    }
    url = std::move(*stripped);
  }

  t.body.clear();
  t.header = HeaderState{};
  t.error_buffer[0] = '\0';

  t.easy = curl_easy_init();
  if (t.easy == nullptr) {
    t.fail("out of memory");
    return false;
  }
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Redirects are followed by `finish_hop`: libcurl would carry our headers to any host.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  const std::string user_agent(k_user_agent);
  curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, remaining_ms);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, k_idle_connection_seconds);
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // An empty proxy text stops libcurl from reading the environment on its own.
  const std::string proxy = proxy_for_scheme(origin.scheme).value_or("");
  const std::string no_proxy = no_proxy_list();
  curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(e, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t.header);

  const Method method = t.request.method;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: */*");
  // Without this libcurl waits for "100 Continue" before sending larger bodies.
  headers = curl_slist_append(headers, "Expect:");
  if (t.request.body) {
    if (t.request.content_type) {
      headers = curl_slist_append(headers, ("Content-Type: " + *t.request.content_type).c_str());
    }
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body->data());
    if (method != Method::post) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_name(method).data());
  } else if (method == Method::post || method == Method::put || method == Method::patch) {
    // Without a body of our own libcurl would read standard input and label it a form.
    headers = curl_slist_append(headers, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    if (method != Method::post) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_name(method).data());
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    if (method == Method::delete_) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
  }
  if (t.request.credential && base_origin) {
    const HeaderField& field = *t.request.credential;
    // "Name:" with nothing after it would remove the header; "Name;" sends it empty.
    const std::string line = field.value.empty() ? field.name + ";" : field.name + ": " + field.value;
    headers = curl_slist_append(headers, line.c_str());
  }
  t.headers = headers;
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);

  const CURLMcode added = curl_multi_add_handle(multi_of(m_multi), e);
  if (added != CURLM_OK) {
    t.release(nullptr);
    t.fail(curl_multi_strerror(added));
    return false;
  }
  return true;
}

void HttpClient::finish_hop(Transfer& t, int curl_code) {
  const auto code = static_cast<CURLcode>(curl_code);
  long response_code = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &response_code);
  const std::string detail = t.header.out_of_memory ? std::string("out of memory")
                             : code == CURLE_OK     ? std::string()
                                                    : t.curl_detail(code);
  t.release(multi_of(m_multi));

  if (code != CURLE_OK && !t.header.done) {
    t.fail(detail);
    return;
  }
  RawResponse response;
  response.status = code == CURLE_OK ? static_cast<int>(response_code) : t.header.line_status;
  response.body = to_valid_utf8(std::move(t.body));
  if (code != CURLE_OK) {
    response.body_error = fmt::format("reading the body from {} failed: {}", displayed_url(t.request.url), detail);
  }

  if (is_redirect(response.status) && t.header.location) {
    if (++t.redirects > k_max_redirects) {
      t.fail(fmt::format("too many redirects (more than {})", k_max_redirects));
      return;
    }
    auto next = resolve_reference(t.request.url, *t.header.location);
    if (!next) {
      t.fail(fmt::format("redirect: {}", next.error()));
      return;
    }
    if (auto refusal = redirect_refusal(response.status, t.origin, next->origin, t.request.method, t.request.body)) {
      t.fail(fmt::format("refused to follow the redirect to {}: {}", displayed_url(next->text), *refusal));
      return;
    }
    t.request.url = std::move(next->text);
    start_hop(t);
    return;
  }
  if (t.credential_withheld) response.credential_withheld_from = t.origin;
  t.result = std::move(response);
}

std::vector<Result<RawResponse, std::string>> HttpClient::perform(std::vector<HttpRequest> requests) {
  CURLM* multi = multi_of(m_multi);
  const auto deadline = Clock::now() + m_settings.request_timeout;
  std::vector<std::unique_ptr<Transfer>> transfers;
  transfers.reserve(requests.size());
  int active = 0;
  for (auto& request : requests) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->deadline = deadline;
    if (start_hop(*transfer)) ++active;
    transfers.push_back(std::move(transfer));
  }

  std::string broken;
  while (active > 0) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK) {
      broken = curl_multi_strerror(mc);
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      const CURLcode result = message->data.result;
      --active;
      finish_hop(*transfer, result);
      if (!transfer->result) ++active;  // the next hop of a redirect is under way
    }
    if (active == 0) break;
    mc = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    if (mc != CURLM_OK) {
      broken = curl_multi_strerror(mc);
      break;
    }
  }

  std::vector<Result<RawResponse, std::string>> results;
  results.reserve(transfers.size());
  for (auto& transfer : transfers) {
    if (!transfer->result) {
      transfer->release(multi);
      transfer->fail(broken);
    }
    results.push_back(std::move(*transfer->result));
  }
  return results;
}

}  // namespace vaxtel::api

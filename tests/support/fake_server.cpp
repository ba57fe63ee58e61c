// The loopback test server: socket plumbing, HTTP/1.1 request reading (Content-Length,
// chunked, 100-continue, keep-alive), route matching and the request log.
#include "tests/support/fake_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>
#include <utility>

namespace vaxtel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Lowers ASCII letters only and leaves every other byte as it is, which is enough for the header
// names and tokens compared here.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Strips spaces and tabs, not other whitespace, from both ends: " 42\t" gives "42".
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A case-insensitive substring search over the whole list rather than a split on commas, so
// "Keep-Alive, Close" contains both "close" and "keep-alive".
bool contains_token(std::string_view list, std::string_view token) {
  return lower(list).find(lower(token)) != std::string::npos;
}

// Reads errno at the moment of the call, so it has to come straight after the failing system call.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Sends all of `data`; false when the peer is gone.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer show up as an error here instead of a SIGPIPE that would
    // end the whole test process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // send may take only part of the data; the loop carries on from the first byte not yet sent.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Waits until `fd` is readable or `stop_fd` is signalled; false on stop or error.
// `timeout_ms` < 0 waits without limit; returns false when it runs out.
bool wait_readable(int fd, int stop_fd, int timeout_ms = -1) {
  // The stop pipe comes first so that it is checked before the socket. A negative fd polls only
  // the stop pipe, which turns this into an interruptible sleep for delays and held replies.
  pollfd fds[2] = {{stop_fd, POLLIN, 0}, {fd, POLLIN, 0}};
  const nfds_t count = fd >= 0 ? 2 : 1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int wait = timeout_ms;
    if (timeout_ms >= 0) {
      // The time left is worked out again after each EINTR so that interruptions never stretch the
      // total wait. Rounding up keeps a sub-millisecond remainder from becoming a zero timeout too
      // early.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }
    int n = ::poll(fds, count, wait);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the timeout ran out and a negative value means poll failed; both count as not
    // readable.
    if (n <= 0) return false;
    // A stop wins even when the socket is readable at the same moment.
    if (fds[0].revents != 0) return false;
    return true;
  }
}

// Buffered reads from one connection, giving up as soon as the server stops.
class Reader {
 public:
  Reader(int fd, int stop_fd) : m_fd(fd), m_stop_fd(stop_fd) {}

  // One line without its CRLF; nullopt on end of stream.
  std::optional<std::string> line() {
    for (;;) {
      // The buffer may already hold bytes of the next request; only this line and its CRLF are
      // taken, and the rest stays for later calls.
      auto end = m_buffer.find("\r\n");
      if (end != std::string::npos) {
        std::string out = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 2);
        return out;
      }
      if (!fill()) return std::nullopt;
    }
  }

  // Returns exactly n bytes and keeps anything beyond them in the buffer; a stop or end of stream
  // before n bytes gives nullopt.
  std::optional<std::string> exact(std::size_t n) {
    while (m_buffer.size() < n) {
      if (!fill()) return std::nullopt;
    }
    std::string out = m_buffer.substr(0, n);
    m_buffer.erase(0, n);
    return out;
  }

 private:
  // One recv per call, appended whole. It returns false on a stop, on the peer closing (0 bytes)
  // or on an error.
  bool fill() {
    char chunk[16384];
    for (;;) {
      if (!wait_readable(m_fd, m_stop_fd)) return false;
      ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      m_buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
  }

  int m_fd;
  int m_stop_fd;
  std::string m_buffer;
};

// The trimmed text must be nothing but digits of `base`. from_chars rejects signs and values that
// overflow 64 bits, and the end check rejects trailing bytes: "1a" in base 16 gives 26, while
// "12x" in base 10 and "" give nullopt.
std::optional<std::uint64_t> parse_number(std::string_view text, int base) {
  text = trim(text);
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Reads a chunked body; nullopt when the stream ends early or a size line is malformed.
std::optional<std::string> read_chunked(Reader& reader) {
  std::string body;
  for (;;) {
    auto size_line = reader.line();
    if (!size_line) return std::nullopt;
    std::string_view size_text = *size_line;
    size_text = size_text.substr(0, size_text.find(';'));  // chunk extensions ignored
    auto size = parse_number(size_text, 16);
    if (!size) return std::nullopt;
    // A zero-size chunk ends the data; anything after it is the trailer section.
    if (*size == 0) break;
    auto data = reader.exact(*size);
    if (!data) return std::nullopt;
    body += *data;
    auto end = reader.line();
    // Each chunk's data must be followed by an empty line, so a size that disagrees with the data
    // sent fails here.
    if (!end || !end->empty()) return std::nullopt;
  }
  // Trailer fields are read and dropped; only the empty line that ends them matters.
  for (;;) {  // trailer section up to the empty line
    auto trailer = reader.line();
    if (!trailer) return std::nullopt;
    if (trailer->empty()) return body;
  }
}

// Splits on '&' and at the first '=' of each piece, without percent-decoding: "a=1&&b&c=x=y" gives
// (a,1), (b,""), (c,"x=y"), and empty pieces are skipped.
std::vector<QueryPair> split_query(std::string_view query) {
  std::vector<QueryPair> pairs;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) continue;
    auto eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.push_back({std::string(piece), {}});
    } else {
      pairs.push_back({std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1))});
    }
  }
  return pairs;
}

// Codes not listed get the word "Status", so any status a route sets still gives a well-formed
// status line.
const char* reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// What one request is answered with, copied out of its route (or built for an unmatched request)
// so that it can be sent without holding the lock.
struct Reply {
  int status = 500;
  std::vector<Header> headers;
  std::string body;
  std::chrono::milliseconds delay{0};
  // When set, no reply is sent; the connection is held until the server stops.
  bool never = false;
};

// A Content-Length from the route is kept as given; otherwise one is added from the body, as in
// "abc" giving "Content-Length: 3". 204 and 304 get neither the length nor a body, and HEAD gets
// the headers, including the length, with no body.
std::string render_reply(const Reply& reply, const RecordedRequest& request, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) + "\r\n";
  bool has_length = false;
  for (const auto& h : reply.headers) {
    out += h.name + ": " + h.value + "\r\n";
    has_length = has_length || iequals(h.name, "Content-Length");
  }
  const bool bodiless_status = reply.status == 204 || reply.status == 304;
  if (!has_length && !bodiless_status) {
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  if (request.method != "HEAD" && !bodiless_status) out += reply.body;
  return out;
}

enum class ReadOutcome { ok, closed, malformed };

// Reads one request (head and body) into `request`; answers 100 Continue when asked to.
ReadOutcome read_request(Reader& reader, int fd, RecordedRequest& request, bool& keep_alive) {
  // Empty lines before the request line are skipped; end of stream here means the client finished
  // with the connection.
  std::optional<std::string> request_line;
  do {  // a stray CRLF between requests is allowed
    request_line = reader.line();
    if (!request_line) return ReadOutcome::closed;
  } while (request_line->empty());

  std::istringstream words(*request_line);
  std::string version;
  words >> request.method >> request.target >> version;
  // A bad request line does not stop the reading at once: the headers are still read so that the
  // failure report can show them.
  bool malformed = request.target.empty() || version.rfind("HTTP/1.", 0) != 0;
  for (;;) {
    auto line = reader.line();
    if (!line) return ReadOutcome::closed;
    if (line->empty()) break;
    auto colon = line->find(':');
    // A header line without a colon also marks the request malformed, but reading goes on up to
    // the empty line that ends the head.
    if (colon == std::string::npos) {
      malformed = true;
      continue;
    }
    request.headers.push_back({line->substr(0, colon), std::string(trim(std::string_view(*line).substr(colon + 1)))});
  }
  // The target is split at its first '?'; the query stays raw for route matching and is also split
  // into pairs.
  auto question = request.target.find('?');
  request.path = request.target.substr(0, question);
  if (question != std::string::npos) request.query = request.target.substr(question + 1);
  request.query_pairs = split_query(request.query);

  // Any Transfer-Encoding value that mentions chunked makes the body chunked, and then
  // Content-Length is not read at all.
  for (const auto& coding : request.header_values("Transfer-Encoding")) {
    request.chunked = request.chunked || contains_token(coding, "chunked");
  }
  std::uint64_t length = 0;
  if (auto text = request.header("Content-Length"); text && !request.chunked) {
    // A Content-Length that is not a plain decimal number marks the request malformed.
    auto parsed = parse_number(*text, 10);
    malformed = malformed || !parsed;
    length = parsed.value_or(0);
  }
  if (malformed) {
    ADD_FAILURE() << "FakeServer: malformed request on connection " << request.connection_id << ": " << *request_line
                  << "\n"
                  << request.describe();
    return ReadOutcome::malformed;
  }

  auto expect = request.header("Expect");
  request.expected_continue = expect && iequals(*expect, "100-continue");
  // The interim 100 Continue goes out only when a body is actually coming; a failed write means
  // the client is gone.
  if (request.expected_continue && (request.chunked || length > 0) && !write_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) {
    return ReadOutcome::closed;
  }
  // With no length and no chunking, exact(0) returns an empty body without reading.
  auto body = request.chunked ? read_chunked(reader) : reader.exact(length);
  if (!body) return ReadOutcome::closed;
  request.body = std::move(*body);
  request.arrived_at = Clock::now();

  // HTTP/1.1 keeps the connection open by default and 1.0 closes it. Connection headers override
  // that, and a value naming close wins over keep-alive within the same value.
  keep_alive = version == "HTTP/1.1";
  for (const auto& value : request.header_values("Connection")) {
    if (contains_token(value, "close")) keep_alive = false;
    else if (contains_token(value, "keep-alive")) keep_alive = true;
  }
  return ReadOutcome::ok;
}

}  // namespace

// Sizes are compared first, so strings of different lengths are never lowered.
bool iequals(std::string_view a, std::string_view b) { return a.size() == b.size() && lower(a) == lower(b); }

// The first header with this name, in any case; later headers of the same name are ignored here.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (iequals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

// Every header with this name, in the order received; used where a repeated header must be seen
// whole.
std::vector<std::string> RecordedRequest::header_values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& h : headers) {
    if (iequals(h.name, name)) out.push_back(h.value);
  }
  return out;
}

bool RecordedRequest::has_header(std::string_view name) const { return header(name).has_value(); }

std::string RecordedRequest::describe() const {
  std::string out = method + " " + target + "\n";
  for (const auto& h : headers) out += "  " + h.name + ": " + h.value + "\n";
  // The body is cut at 2000 bytes, with "..." marking the cut.
  constexpr std::size_t k_shown = 2000;  // enough to recognise a body, not to flood the log
  if (!body.empty()) {
    out += "  body (" + std::to_string(body.size()) + " bytes): " + body.substr(0, k_shown) +
           (body.size() > k_shown ? "...\n" : "\n");
  }
  return out;
}

// ---- Route ----

Route& Route::with_header(std::string name, std::string value) {
  // Several required headers can be added; each must be present in the request with exactly its
  // value.
  m_required_headers.push_back({std::move(name), std::move(value)});
  return *this;
}

Route& Route::with_body(std::string body) {
  // The request body must then equal this text byte for byte.
  m_required_body = std::move(body);
  return *this;
}

Route& Route::reply(int status, std::string body) {
  m_status = status;
  m_reply_body = std::move(body);
  return *this;
}

Route& Route::reply_header(std::string name, std::string value) {
  m_reply_headers.push_back({std::move(name), std::move(value)});
  return *this;
}

// A reply with the given status and a Location header.
Route& Route::redirect(int status, std::string location) {
  reply(status);
  return reply_header("Location", std::move(location));
}

Route& Route::delay(std::chrono::milliseconds ms) {
  m_delay = ms;
  return *this;
}

// After n uses the route is exhausted and no longer answers. verify also expects exactly those n
// uses.
Route& Route::times(int n) {
  m_times = n;
  return *this;
}

// Never exhausted; verify still wants at least one use (unused_routes treats no count as 1).
Route& Route::any_times() {
  m_times.reset();
  return *this;
}

Route& Route::never_reply() {
  m_never_reply = true;
  return *this;
}

std::string Route::description() const {
  std::string out = m_method + " " + m_path;
  if (m_query) out += "?" + *m_query;
  for (const auto& h : m_required_headers) out += " with header " + h.name + ": " + h.value;
  if (m_required_body) out += " with body " + *m_required_body;
  out += " (used " + std::to_string(m_used.load());
  out += m_times ? " of " + std::to_string(*m_times) + ")" : ", any number)";
  return out;
}

// Method and path must match exactly; a route with a query needs the raw query text identical,
// including order. For each required header, any one of the request's same-named headers with the
// exact value is enough.
bool Route::matches(const RecordedRequest& request) const {
  if (request.method != m_method || request.path != m_path) return false;
  if (m_query && request.query != *m_query) return false;
  for (const auto& want : m_required_headers) {
    bool found = false;
    for (const auto& value : request.header_values(want.name)) found = found || value == want.value;
    if (!found) return false;
  }
  return !m_required_body || request.body == *m_required_body;
}

// Only a route with a count can run out; m_used is atomic, so it is read here without the server's
// lock.
bool Route::exhausted() const { return m_times && m_used >= *m_times; }

// ---- FakeServer ----

struct FakeServer::Connection {
  int fd = -1;
  std::uint64_t id = 0;
  std::thread thread;
};

// Port 0 lets the kernel choose a free port, which getsockname then reads back. On any failure the
// test is marked failed and no acceptor thread is started.
FakeServer::FakeServer(std::string address) : m_address(std::move(address)) {
  // The stop pipe is made first because every wait of every thread watches its read end.
  if (::pipe2(m_stop_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "FakeServer: " << errno_text("pipe2");
    return;
  }
  m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::inet_pton(AF_INET, m_address.c_str(), &addr.sin_addr) != 1) {
    ADD_FAILURE() << "FakeServer: not an IPv4 address: " << m_address;
    return;
  }
  if (m_listen_fd < 0 || ::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(m_listen_fd, 64) != 0 || ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ADD_FAILURE() << "FakeServer: " << errno_text(("listen on " + m_address).c_str());
    return;
  }
  m_port = ntohs(addr.sin_port);
  // Started only once the port is known, so url() is good as soon as the constructor returns.
  m_acceptor = std::thread([this] { accept_loop(); });
}

FakeServer::~FakeServer() {
  // The byte is never read, so from now on every poll on the pipe's read end sees it readable, and
  // each waiting thread wakes and ends.
  if (m_stop_pipe[1] >= 0) {
    char byte = 1;
    while (::write(m_stop_pipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  // The acceptor is joined first; after that no new connection can be added while the list is
  // being joined.
  if (m_acceptor.joinable()) m_acceptor.join();
  // The acceptor is gone, so the list no longer grows.
  for (auto& connection : m_connections) {
    if (connection->thread.joinable()) connection->thread.join();
  }
  // Closed only after all threads are joined, since they poll these descriptors.
  if (m_listen_fd >= 0) ::close(m_listen_fd);
  for (int fd : m_stop_pipe) {
    if (fd >= 0) ::close(fd);
  }
}

std::string FakeServer::url() const { return "http://" + m_address + ":" + std::to_string(m_port); }

// A '?' in `path` moves the rest into the route's exact query. The Route is held by unique_ptr, so
// the returned reference stays valid as more routes are added.
Route& FakeServer::on(std::string method, std::string path) {
  auto route = std::make_unique<Route>();
  route->m_method = std::move(method);
  auto question = path.find('?');
  if (question != std::string::npos) {
    route->m_query = path.substr(question + 1);
    path.resize(question);
  }
  route->m_path = std::move(path);
  std::lock_guard lock(m_mutex);
  m_routes.push_back(std::move(route));
  return *m_routes.back();
}

// A copy taken under the lock, so the caller may read it while connections keep logging.
std::vector<RecordedRequest> FakeServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_log;
}

// Woken by answer() each time a request is logged; false when `limit` passes with fewer than
// `count` logged.
bool FakeServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_mutex);
  return m_logged.wait_for(lock, limit, [&] { return m_log.size() >= count; });
}

std::vector<RecordedRequest> FakeServer::unmatched() const {
  std::lock_guard lock(m_mutex);
  std::vector<RecordedRequest> out;
  for (auto index : m_unmatched) out.push_back(m_log[index]);
  return out;
}

// A route with a count is unused until it has served that many requests; one without a count is
// unused until it has served at least one.
std::vector<std::string> FakeServer::unused_routes() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> out;
  for (const auto& route : m_routes) {
    const int wanted = route->m_times.value_or(1);
    if (route->m_used < wanted) out.push_back(route->description());
  }
  return out;
}

bool FakeServer::verify() const {
  auto unused = unused_routes();
  for (const auto& description : unused) ADD_FAILURE() << "route not used: " << description;
  return unused.empty();
}

void FakeServer::accept_loop() {
  for (;;) {
    if (!wait_readable(m_listen_fd, m_stop_pipe[0])) return;
    int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Interrupted and aborted accepts are passed over; any other error ends accepting and fails
      // the test.
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
      ADD_FAILURE() << "FakeServer: " << errno_text("accept");
      return;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The Connection lives on the heap, so `ref` stays valid when the vector grows; the lock keeps
    // the destructor's join loop from seeing the list change.
    std::lock_guard lock(m_mutex);
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->id = m_next_connection_id++;
    Connection& ref = *connection;
    m_connections.push_back(std::move(connection));
    ref.thread = std::thread([this, &ref] { serve(ref); });
  }
}

void FakeServer::serve(Connection& connection) {
  const int fd = connection.fd;
  Reader reader(fd, m_stop_pipe[0]);
  bool keep_alive = true;
  // Requests are served one after another on the connection until a close is asked for, the client
  // leaves, a write fails or the server stops.
  while (keep_alive) {
    RecordedRequest request;
    request.connection_id = connection.id;
    auto outcome = read_request(reader, fd, request, keep_alive);
    if (outcome == ReadOutcome::closed) break;
    if (outcome == ReadOutcome::malformed) {
      // A malformed request gets a 400 and the connection ends, since the rest of the stream can
      // no longer be framed.
      write_all(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      break;
    }
    answer(fd, request, keep_alive);
  }
  // Shut down before closing so a client still sending sees the end at once.
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

// The request is logged before a route is chosen, so even unmatched requests show up in
// requests(). Exactly one matching route that is not exhausted must remain; none or several both
// count as unmatched.
void FakeServer::answer(int fd, RecordedRequest& request, bool& keep_alive) {
  Reply reply;
  std::size_t index = 0;
  {
    std::lock_guard lock(m_mutex);
    index = m_log.size();
    m_log.push_back(request);
    m_logged.notify_all();
    std::vector<Route*> candidates;
    std::vector<Route*> used_up;
    for (auto& route : m_routes) {
      // Matching but exhausted routes are set aside only to explain a failure.
      if (!route->matches(request)) continue;
      (route->exhausted() ? used_up : candidates).push_back(route.get());
    }
    if (candidates.size() == 1) {
      Route& route = *candidates.front();
      ++route.m_used;
      reply = {route.m_status, route.m_reply_headers, route.m_reply_body, route.m_delay, route.m_never_reply};
    } else {
      m_unmatched.push_back(index);
      std::string why = candidates.empty() ? "no route for " + request.method + " " + request.target
                                           : std::to_string(candidates.size()) + " routes match " + request.method +
                                                 " " + request.target;
      std::string detail;
      for (Route* route : candidates) detail += "  matches: " + route->description() + "\n";
      for (Route* route : used_up) detail += "  used up: " + route->description() + "\n";
      // Reported from this thread: gtest records it against the running test.
      ADD_FAILURE() << "FakeServer: " << why << "\n" << request.describe() << detail;
      // Unmatched requests get a 500 whose body is the reason, so the client sees a failure as
      // well as the test.
      reply = {500, {{"Content-Type", "text/plain"}}, why, {}, false};
    }
  }

  if (reply.never) {
    // Nothing is written; the thread waits for the server to stop and then closes the connection.
    wait_readable(-1, m_stop_pipe[0]);
    keep_alive = false;
    return;
  }
  if (reply.delay.count() > 0) {
    // The delay is an interruptible wait on the stop pipe, so stopping the server cuts it short.
    wait_readable(-1, m_stop_pipe[0], static_cast<int>(reply.delay.count()));
  }
  for (const auto& h : reply.headers) {
    // A reply header that asks to close ends the connection after this reply, and the rendered
    // reply then carries Connection: close.
    if (iequals(h.name, "Connection") && contains_token(h.value, "close")) keep_alive = false;
  }
  {
    // Stamped before the first byte goes out, so a client holding its answer always
    // finds the stamp in the log.
    std::lock_guard lock(m_mutex);
    m_log[index].completed_at = Clock::now();
  }
  // A failed write, such as a client that has already gone, ends the connection loop.
  const bool ok = write_all(fd, render_reply(reply, request, !keep_alive));
  keep_alive = keep_alive && ok;
}

// ---- ClosedPort ----

ClosedPort::ClosedPort() {
  // The socket is bound to a loopback port but never listens, so connecting to it is refused.
  // Keeping it bound keeps the kernel from handing the port to another socket.
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ADD_FAILURE() << "ClosedPort: " << errno_text("bind on 127.0.0.1");
    return;
  }
  m_port = ntohs(addr.sin_port);
}

ClosedPort::~ClosedPort() {
  if (m_fd >= 0) ::close(m_fd);
}

std::string ClosedPort::url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

}  // namespace vaxtel::test

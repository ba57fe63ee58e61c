// Tests of the loopback server, driven by raw sockets so that nothing between the test
// and the server normalises what is sent.
#include "tests/support/fake_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace vaxtel::test {

// gtest and gmock look up PrintTo overloads by argument-dependent lookup in the type's namespace,
// so failed ElementsAre checks print a Header as "name: value" and a QueryPair as "name=value"
// instead of raw bytes.
void PrintTo(const Header& h, std::ostream* os) { *os << h.name << ": " << h.value; }
void PrintTo(const QueryPair& p, std::ostream* os) { *os << p.name << "=" << p.value; }

namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One reply as RawClient parsed it: status from the status line, headers in the order received,
// and a body of exactly Content-Length bytes.
struct Response {
  int status = 0;
  std::vector<Header> headers;
  std::string body;

  // Returns the first header whose name matches case-insensitively, or nullopt, so a test can
  // check that a header was not sent at all.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& h : headers) {
      if (iequals(h.name, name)) return h.value;
    }
    return std::nullopt;
  }
};

// A TCP connection to 127.0.0.1 that writes exactly the bytes it is given. Reads give up
// after 10 s so that a broken server fails the test instead of hanging it.
class RawClient {
 public:
  // The 10 s receive time-out is set before connecting, so every later recv in fill() returns an
  // error after 10 s of silence. fill() treats that as end of stream. A failed connect only adds a
  // non-fatal failure, and later sends then fail their own assertion.
  explicit RawClient(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{10, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ADD_FAILURE() << "connect: " << std::strerror(errno);
    }
  }
  // Closing the socket is what ends the connection on the server side.
  ~RawClient() { ::close(m_fd); }

  // ::send may write only part of the bytes, so the loop resends the rest and retries on EINTR.
  // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
  // ASSERT_GT only returns from send(), not from the test.
  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      ASSERT_GT(n, 0) << std::strerror(errno);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Exactly `n` bytes, or fewer if the stream ends.
  std::string read_exact(std::size_t n) {
    // Reads until the buffer holds `n` bytes or the stream ends. Bytes beyond `n` stay buffered
    // for the next read, which pipelined or back-to-back responses rely on.
    while (m_buffer.size() < n && fill()) {
    }
    // substr clamps to the buffer's size, so a stream that ended early yields fewer than `n`
    // bytes, and erase removes only what was returned.
    std::string out = m_buffer.substr(0, n);
    m_buffer.erase(0, out.size());
    return out;
  }

  // One response with a Content-Length body (status 0 when the stream ended first).
  Response read_response() {
    // A response with status 0 means the stream ended before a complete head arrived.
    Response response;
    std::size_t end;
    // Looks for the blank line that ends the head. Whatever follows it in the buffer is the start
    // of the body or of the next response.
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return response;
    }
    std::string head = m_buffer.substr(0, end);
    m_buffer.erase(0, end + 4);
    // The status is the three characters after the first space: "HTTP/1.1 302 Found" gives "302",
    // so atoi yields 302.
    response.status = std::atoi(head.substr(head.find(' ') + 1, 3).c_str());
    // `pos` always points at the CRLF before a header line, and `next` at the CRLF after it, or
    // npos for the last line. The head excludes the final blank line, so no empty line is parsed.
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos) {
      std::size_t next = head.find("\r\n", pos + 2);
      std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      auto colon = line.find(':');
      // Splits at the first colon and skips exactly one following blank. "Content-Length: 15"
      // gives name "Content-Length" and value "15".
      response.headers.push_back({line.substr(0, colon), line.substr(colon + 2)});
      pos = next;
    }
    // With no Content-Length, as in a 204 reply or a redirect, zero body bytes are read, which
    // leaves the next response intact in the buffer.
    response.body = read_exact(std::stoul(response.header("Content-Length").value_or("0")));
    return response;
  }

  // Everything until the server closes the connection.
  std::string read_to_end() {
    // Keeps reading until recv reports close, error or time-out. std::exchange hands back
    // everything buffered and leaves the buffer empty.
    while (fill()) {
    }
    return std::exchange(m_buffer, {});
  }

  // On a kept-alive connection, successive calls pair each request with its response in order.
  Response request(std::string_view bytes) {
    send(bytes);
    return read_response();
  }

 private:
  // Appends one recv's worth, up to 4096 bytes, and returns true. It returns false on orderly
  // close (0) or on any error, including the SO_RCVTIMEO time-out. Only EINTR is retried.
  bool fill() {
    char chunk[4096];
    for (;;) {
      ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      m_buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
  }

  int m_fd = -1;
  std::string m_buffer;
};

// The route names only the path, so the request with its query still matches. The test then checks
// that the percent-escape and "..", repeated query names, "+", header case and order, and a GET
// body sent with Content-Length all come back unaltered.
TEST_F(FakeServerTest, RecordsTargetHeadersAndGetBodyExactly) {
  server.on("GET", "/a%2Fb/../c").reply(200, "ok");
  RawClient client(server.port());
  Response response = client.request(
      "GET /a%2Fb/../c?x=1&b=%20+&x=2 HTTP/1.1\r\n"
      "Host: 127.0.0.1\r\n"
      "X-Mixed-CASE:  padded value \r\n"
      "accept: */*\r\n"
      "X-Rep: one\r\n"
      "x-rep: two\r\n"
      "Content-Length: 5\r\n"
      "\r\n"
      "hello");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "ok");

  auto log = server.requests();
  ASSERT_EQ(log.size(), 1u);
  const RecordedRequest& got = log[0];
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.target, "/a%2Fb/../c?x=1&b=%20+&x=2");
  EXPECT_EQ(got.path, "/a%2Fb/../c");
  EXPECT_EQ(got.query, "x=1&b=%20+&x=2");
  EXPECT_THAT(got.query_pairs, ElementsAre(QueryPair{"x", "1"}, QueryPair{"b", "%20+"}, QueryPair{"x", "2"}));
  // "X-Mixed-CASE:  padded value " is recorded with its blanks trimmed to "padded value", while
  // the name keeps its case.
  EXPECT_THAT(got.headers,
              ElementsAre(Header{"Host", "127.0.0.1"}, Header{"X-Mixed-CASE", "padded value"}, Header{"accept", "*/*"},
                          Header{"X-Rep", "one"}, Header{"x-rep", "two"}, Header{"Content-Length", "5"}));
  EXPECT_THAT(got.header_values("X-REP"), ElementsAre("one", "two"));
  EXPECT_EQ(got.header("ACCEPT"), "*/*");
  EXPECT_FALSE(got.has_header("Authorization"));
  EXPECT_EQ(got.body, "hello");
  EXPECT_FALSE(got.chunked);
  EXPECT_FALSE(got.expected_continue);
  // completed_at is set because this route replies, and it cannot come before arrived_at.
  ASSERT_TRUE(got.completed_at.has_value());
  EXPECT_LE(got.arrived_at, *got.completed_at);
}

// The chunk sizes are hex: 5 gives "hello" and A (10) gives ", world!!!", 15 bytes in all. The
// chunk extension ";note=x" and the trailer after the 0 chunk must not leak into the body.
TEST_F(FakeServerTest, DecodesChunkedBodySentByteByByte) {
  server.on("POST", "/upload").reply(201, "made");
  const std::string raw =
      "POST /upload HTTP/1.1\r\n"
      "Host: h\r\n"
      "Transfer-Encoding: chunked\r\n"
      "\r\n"
      "5;note=x\r\nhello\r\n"
      "A\r\n, world!!!\r\n"
      "0\r\n"
      "Trailer-Field: t\r\n"
      "\r\n";
  RawClient client(server.port());
  // One byte per write makes the server assemble every line across reads.
  for (char c : raw) client.send(std::string_view(&c, 1));
  Response response = client.read_response();
  EXPECT_EQ(response.status, 201);

  auto log = server.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].body, "hello, world!!!");
  EXPECT_TRUE(log[0].chunked);
  EXPECT_EQ(log[0].header("transfer-encoding"), "chunked");
}

// The 25 bytes read are exactly "HTTP/1.1 100 Continue\r\n\r\n" (8+1+3+1+8 characters plus two
// CRLFs). with_body makes the final 200 depend on the body sent after it.
TEST_F(FakeServerTest, AnswersExpectContinueBeforeReadingBody) {
  server.on("POST", "/api/send").with_body(R"({"a":1})").reply(200, "{}");
  RawClient client(server.port());
  client.send(
      "POST /api/send HTTP/1.1\r\n"
      "Host: h\r\n"
      "Expect: 100-continue\r\n"
      "Content-Length: 7\r\n"
      "\r\n");
  // The body is only sent once the interim answer is in, as a client would.
  EXPECT_EQ(client.read_exact(25), "HTTP/1.1 100 Continue\r\n\r\n");
  client.send(R"({"a":1})");
  EXPECT_EQ(client.read_response().status, 200);

  auto log = server.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].expected_continue);
  EXPECT_EQ(log[0].body, R"({"a":1})");
}

// times(3) lets one route answer all three requests, including "/x?second", because a path-only
// route accepts any query. A reply carries "Connection: close" only when the request asked for it.
TEST_F(FakeServerTest, KeepsConnectionsAliveUntilClose) {
  server.on("GET", "/x").times(3).reply(200, "x");
  RawClient first(server.port());
  Response a = first.request("GET /x HTTP/1.1\r\nHost: h\r\n\r\n");
  Response b = first.request("GET /x?second HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.header("Connection"), std::nullopt);
  EXPECT_EQ(b.status, 200);
  EXPECT_EQ(b.header("Connection"), "close");
  EXPECT_EQ(first.read_to_end(), "");  // closed after the answer, nothing more
  RawClient second(server.port());
  EXPECT_EQ(second.request("GET /x HTTP/1.1\r\nHost: h\r\n\r\n").status, 200);

  auto log = server.requests();
  ASSERT_EQ(log.size(), 3u);
  // The first two requests shared a connection and the third came on a new one, which the
  // connection ids show.
  EXPECT_EQ(log[0].connection_id, log[1].connection_id);
  EXPECT_NE(log[1].connection_id, log[2].connection_id);
}

// Both requests go out in one write, so the server must keep the bytes after the first request and
// answer them second.
TEST_F(FakeServerTest, PipelinedRequestsInOneWriteAreAnsweredInOrder) {
  server.on("GET", "/one").reply(200, "1");
  server.on("GET", "/two").reply(200, "2");
  RawClient client(server.port());
  client.send("GET /one HTTP/1.1\r\nHost: h\r\n\r\nGET /two HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(client.read_response().body, "1");
  EXPECT_EQ(client.read_response().body, "2");
}

// The queries differ but the path-only route accepts both, and times(2) covers the two uses. The
// log is ordered by arrival, so log[0] is not necessarily from `a`.
TEST_F(FakeServerTest, DelayedRequestsOnTwoConnectionsOverlap) {
  const milliseconds delay(300);
  server.on("GET", "/slow").delay(delay).times(2).reply(200, "late");
  RawClient a(server.port());
  RawClient b(server.port());
  a.send("GET /slow?n=1 HTTP/1.1\r\nHost: h\r\n\r\n");
  b.send("GET /slow?n=2 HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(a.read_response().body, "late");
  EXPECT_EQ(b.read_response().body, "late");

  auto log = server.requests();
  ASSERT_EQ(log.size(), 2u);
  ASSERT_TRUE(log[0].completed_at && log[1].completed_at);
  // Each was taken in before the other was answered: served side by side.
  EXPECT_LT(log[0].arrived_at, *log[1].completed_at);
  EXPECT_LT(log[1].arrived_at, *log[0].completed_at);
  for (const auto& r : log) {
    // completed_at is stamped after the delay, so each gap is at least 300 ms.
    EXPECT_GE(*r.completed_at - r.arrived_at, delay);
  }
}

TEST_F(FakeServerTest, RepliesWithRedirectHeadersAndRawBytes) {
  // The explicit length of 15 keeps the bytes after the embedded NUL, where a plain C-string
  // constructor would stop.
  const std::string bytes("\xff\xfe\x00 not utf-8 \xc3", 15);
  server.on("GET", "/old").redirect(302, "/new?x=1");
  server.on("GET", "/bytes").reply(200, bytes).reply_header("Content-Type", "application/octet-stream");
  server.on("DELETE", "/gone").reply(204);
  RawClient client(server.port());

  Response redirect = client.request("GET /old HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(redirect.status, 302);
  EXPECT_EQ(redirect.header("Location"), "/new?x=1");
  EXPECT_EQ(redirect.body, "");

  Response raw = client.request("GET /bytes HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(raw.header("Content-Type"), "application/octet-stream");
  // The server adds Content-Length itself because the route did not set one: 15 for the 15-byte
  // body.
  EXPECT_EQ(raw.header("Content-Length"), "15");
  EXPECT_EQ(raw.body, bytes);

  Response none = client.request("DELETE /gone HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(none.status, 204);
  // The 204 reply carries no Content-Length, and read_response then reads no body.
  EXPECT_EQ(none.header("Content-Length"), std::nullopt);
}

// Which requests a route set answers, and which get the "no route" 500.
struct MatchCase {
  // Shown in the trace of any failing check, so the failure can be tied to its case.
  std::string name;
  // Installs the case's routes on a fresh server.
  std::function<void(FakeServer&)> routes;
  // The loop appends the blank line unless the text already contains one, in which case a body
  // follows it.
  std::vector<std::string> requests;  // request line and headers, without the final CRLF
  // One expected status per request, in the order the requests are sent.
  std::vector<int> want_statuses;
  std::string want_failure;  // substring of the one expected failure, empty for none
};

// Failures are raised on the server's connection threads, so they are intercepted on all threads
// and counted per case.
TEST(FakeServerMatching, RoutesMatchByMethodPathQueryHeadersAndBody) {
  const std::vector<MatchCase> cases = {
      {"path route takes any query",
       [](FakeServer& s) { s.on("GET", "/p").reply(200); },
       {"GET /p?a=1&b=2 HTTP/1.1"},
       {200},
       ""},
      {"path route takes no query",
       [](FakeServer& s) { s.on("GET", "/p").reply(200); },
       {"GET /p HTTP/1.1"},
       {200},
       ""},
      {"exact query matches byte for byte",
       [](FakeServer& s) { s.on("GET", "/p?a=1&b=%20").reply(200); },
       {"GET /p?a=1&b=%20 HTTP/1.1"},
       {200},
       ""},
      {"exact query rejects another order",
       [](FakeServer& s) { s.on("GET", "/p?a=1&b=2").reply(200); },
       {"GET /p?b=2&a=1 HTTP/1.1"},
       {500},
       "no route for GET /p?b=2&a=1"},
      {"trailing question mark means no query",
       [](FakeServer& s) { s.on("GET", "/p?").reply(200); },
       {"GET /p?x HTTP/1.1", "GET /p HTTP/1.1"},
       {500, 200},
       "no route for GET /p?x"},
      {"method must match",
       [](FakeServer& s) { s.on("GET", "/p").reply(200); },
       {"POST /p HTTP/1.1\r\nContent-Length: 0", "GET /p HTTP/1.1"},
       {500, 200},
       "no route for POST /p"},
      {"path is not decoded",
       [](FakeServer& s) { s.on("GET", "/a/b").reply(200); },
       {"GET /a%2Fb HTTP/1.1", "GET /a/b HTTP/1.1"},
       {500, 200},
       "no route for GET /a%2Fb"},
      {"header name in any case, value exact",
       [](FakeServer& s) { s.on("GET", "/p").with_header("Authorization", "Bearer t0k").reply(200); },
       {"GET /p HTTP/1.1\r\nauthorization: bearer t0k", "GET /p HTTP/1.1\r\nAUTHORIZATION: Bearer t0k"},
       {500, 200},
       "authorization: bearer t0k"},
      {"any of repeated headers",
       [](FakeServer& s) { s.on("GET", "/p").with_header("X-K", "2").reply(200); },
       {"GET /p HTTP/1.1\r\nX-K: 1\r\nX-K: 2"},
       {200},
       ""},
      {"body exact",
       [](FakeServer& s) { s.on("POST", "/p").with_body("{}").reply(200); },
       {"POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\n{ }", "POST /p HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"},
       {500, 200},
       "body (3 bytes): { }"},
      {"a route answers once",
       [](FakeServer& s) { s.on("GET", "/p").reply(200); },
       {"GET /p HTTP/1.1", "GET /p HTTP/1.1"},
       {200, 500},
       "used up: GET /p (used 1 of 1)"},
      {"times(2) answers twice",
       [](FakeServer& s) { s.on("GET", "/p").times(2).reply(200); },
       {"GET /p HTTP/1.1", "GET /p HTTP/1.1", "GET /p HTTP/1.1"},
       {200, 200, 500},
       "no route for GET /p"},
      {"any_times never runs out",
       [](FakeServer& s) { s.on("GET", "/p").any_times().reply(200); },
       {"GET /p HTTP/1.1", "GET /p HTTP/1.1", "GET /p HTTP/1.1"},
       {200, 200, 200},
       ""},
      {"two routes matching one request is an error",
       [](FakeServer& s) {
         // Two identical routes both match the single request. The expected failure says "2 routes
         // match" and the status is 500.
         s.on("GET", "/p").reply(200);
         s.on("GET", "/p").reply(201);
       },
       {"GET /p HTTP/1.1"},
       {500},
       "2 routes match GET /p"},
  };
  // Each case builds its own server, so route use counts never carry over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    c.routes(server);
    RawClient client(server.port());
    std::vector<int> statuses;
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter catcher(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
      for (const auto& request : c.requests) {
        // A body, when given, follows its own blank line inside the case text.
        bool has_body = request.find("\r\n\r\n") != std::string::npos;
        // "GET /p HTTP/1.1" becomes "GET /p HTTP/1.1\r\n\r\n". A case with "Content-Length:
        // 3\r\n\r\n{ }" is sent as written.
        Response response = client.request(request + (has_body ? "" : "\r\n\r\n"));
        statuses.push_back(response.status);
        // Every 500 body tested here contains "route", whether it reports no route or several.
        if (response.status == 500) {
          EXPECT_THAT(response.body, HasSubstr("route"));
        }
      }
    }
    // Compares the whole sequence, so a status in the wrong position fails as well.
    EXPECT_EQ(statuses, c.want_statuses);
    if (c.want_failure.empty()) {
      EXPECT_EQ(failures.size(), 0);
    } else {
      // A case that expects a failure must produce exactly one.
      ASSERT_EQ(failures.size(), 1);
      EXPECT_THAT(failures.GetTestPartResult(0).message(), HasSubstr(c.want_failure));
    }
  }
}

// The failure is raised on the server's connection thread, so only the ON_ALL_THREADS form
// captures it. The expected text is the reason, the request line, then each header indented by two
// blanks.
TEST(FakeServerMatching, UnmatchedRequestGets500AndFailsTheTest) {
  FakeServer server;
  RawClient client(server.port());
  Response response;
  // The lambda stores the response in the captured variable so it can be checked after the macro.
  auto send = [&] { response = client.request("GET /nowhere?x=1 HTTP/1.1\r\nHost: h\r\nX-Trace: 7\r\n\r\n"); };
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(send(),
                                         "no route for GET /nowhere?x=1\nGET /nowhere?x=1\n  Host: h\n  X-Trace: 7");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "no route for GET /nowhere?x=1");
  // An unmatched request is still logged, so it shows up in both unmatched() and requests().
  auto unmatched = server.unmatched();
  ASSERT_EQ(unmatched.size(), 1u);
  EXPECT_EQ(unmatched[0].target, "/nowhere?x=1");
  EXPECT_EQ(server.requests().size(), 1u);
}

// The list keeps route order. "/used" was used once as required and is left out. An any_times
// route with no use reads "(used 0, any number)". verify() raises one failure per listed route.
TEST(FakeServerVerify, NamesEachUnusedRoute) {
  FakeServer server;
  server.on("GET", "/never").with_header("X-Key", "k").reply(200);
  server.on("GET", "/twice?a=1").times(2).reply(200);
  server.on("POST", "/any").any_times().reply(200);
  server.on("GET", "/used").reply(200);
  RawClient client(server.port());
  // No Host header is sent, and the requests are still answered.
  EXPECT_EQ(client.request("GET /twice?a=1 HTTP/1.1\r\n\r\n").status, 200);
  EXPECT_EQ(client.request("GET /used HTTP/1.1\r\n\r\n").status, 200);

  EXPECT_THAT(server.unused_routes(), ElementsAre("GET /never with header X-Key: k (used 0 of 1)",
                                                  "GET /twice?a=1 (used 1 of 2)", "POST /any (used 0, any number)"));
  ::testing::TestPartResultArray failures;
  bool clean = true;
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(&failures);
    clean = server.verify();
  }
  EXPECT_FALSE(clean);
  ASSERT_EQ(failures.size(), 3);
  EXPECT_THAT(failures.GetTestPartResult(0).message(),
              HasSubstr("route not used: GET /never with header X-Key: k (used 0 of 1)"));
}

// One use satisfies an any_times route.
TEST(FakeServerVerify, PassesWhenEveryRouteWasUsed) {
  FakeServer server;
  server.on("GET", "/a").reply(200);
  server.on("GET", "/b").any_times().reply(200);
  RawClient client(server.port());
  client.request("GET /a HTTP/1.1\r\n\r\n");
  client.request("GET /b HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(server.unused_routes().empty());
  EXPECT_TRUE(server.verify());
}

TEST(FakeServerNeverReply, LogsTheRequestAndNeverAnswers) {
  // A unique_ptr lets the test destroy the server before reading the client's end.
  auto server = std::make_unique<FakeServer>();
  server->on("GET", "/hang").never_reply();
  RawClient client(server->port());
  client.send("GET /hang HTTP/1.1\r\nHost: h\r\n\r\n");
  // No response is ever sent, so the test waits on the log instead.
  ASSERT_TRUE(server->wait_for_requests(1));
  auto log = server->requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].target, "/hang");
  EXPECT_FALSE(log[0].completed_at.has_value());
  // Destroying the server releases the waiting thread and closes the connection: if
  // anything had been answered it would show up before the end of the stream.
  server.reset();
  // Returns once the close from the server's destructor reaches the client.
  EXPECT_EQ(client.read_to_end(), "");
}

TEST(ClosedPortTest, RefusesConnections) {
  ClosedPort closed;
  ASSERT_NE(closed.port(), 0);
  EXPECT_EQ(closed.url(), "http://127.0.0.1:" + std::to_string(closed.port()));
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(closed.port()));
  // errno is saved straight after connect because close may overwrite it.
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int error = errno;
  ::close(fd);
  EXPECT_EQ(rc, -1);
  // The port is bound but not listening, so the loopback connect is refused rather than left
  // waiting.
  EXPECT_EQ(error, ECONNREFUSED);
}

TEST(FakeServerUrl, IsLoopbackWithTheListeningPort) {
  FakeServer server;
  ASSERT_NE(server.port(), 0);
  EXPECT_EQ(server.url(), "http://127.0.0.1:" + std::to_string(server.port()));
}

}  // namespace
}  // namespace vaxtel::test

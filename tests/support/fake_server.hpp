// A small HTTP/1.1 server on 127.0.0.1 for tests: canned replies by route, and a log of
// every request exactly as it arrived (raw target, header order and case, raw body).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vaxtel::test {

struct Header {
  std::string name;   // as sent, original case
  std::string value;  // leading and trailing blanks removed
  bool operator==(const Header&) const = default;
};

// One `name=value` piece of a query string, still percent-encoded ("+" kept as is).
struct QueryPair {
  std::string name;
  std::string value;  // empty when the piece has no "="
  bool operator==(const QueryPair&) const = default;
};

// One request as the server read it off the wire; nothing is decoded or reordered.
struct RecordedRequest {
  std::string method;
  std::string target;                                // raw request target, e.g. "/a%2Fb/../c?x=1"
  std::string path;                                  // `target` up to the first "?"
  std::string query;                                 // `target` after the first "?", empty when there is none
  std::vector<QueryPair> query_pairs;                // `query` split at "&" (empty pieces skipped)
  std::vector<Header> headers;                       // in order, repeated headers kept
  std::string body;                                  // decoded from chunked coding when sent chunked
  bool chunked = false;                              // body came with Transfer-Encoding: chunked
  bool expected_continue = false;                    // carried Expect: 100-continue (a 100 was sent)
  std::uint64_t connection_id = 0;                   // same id for requests on one kept-alive connection
  std::chrono::steady_clock::time_point arrived_at;  // request fully read
  // Reply ready (after any delay), stamped just before it is written; unset while the
  // request waits and for routes that never reply.
  std::optional<std::chrono::steady_clock::time_point> completed_at;

  // First value of header `name` (case-insensitive), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
  // Every value of header `name` (case-insensitive), in order.
  std::vector<std::string> header_values(std::string_view name) const;
  bool has_header(std::string_view name) const;
  // Human-readable dump for failure messages: request line, headers, body (first 2000
  // bytes).
  std::string describe() const;
};

// Case-insensitive ASCII comparison, for header names.
bool iequals(std::string_view a, std::string_view b);

// A canned answer to requests of one method and path. Configure it before the requests it
// answers are sent; the server reads it from its own threads.
class Route {
 public:
  // Requests must carry header `name` (any case) with exactly `value` (any one of repeats).
  Route& with_header(std::string name, std::string value);
  // Requests must carry exactly `body` (after chunked decoding).
  Route& with_body(std::string body);
  // Reply with `status` and `body`; `body` may hold any bytes (invalid UTF-8 included).
  Route& reply(int status, std::string body = {});
  // Adds a reply header; Content-Length is added by the server unless set here.
  Route& reply_header(std::string name, std::string value);
  // Reply with `status` (a 3xx) and a Location header of `location`, empty body.
  Route& redirect(int status, std::string location);
  // Waits `ms` after reading the request before answering.
  Route& delay(std::chrono::milliseconds ms);
  // Matches `n` requests instead of one.
  Route& times(int n);
  // Matches any number of requests (at least one, or verify() reports it).
  Route& any_times();
  // Reads the request, logs it and never answers; the connection stays open until the
  // server is destroyed (for client time-outs).
  Route& never_reply();

  // E.g. "GET /api/x with header Authorization: Bearer t (used 0 of 1)".
  std::string description() const;

 private:
  friend class FakeServer;
  bool matches(const RecordedRequest& request) const;
  bool exhausted() const;

  std::string m_method;
  std::string m_path;
  std::optional<std::string> m_query;  // set when the route's path held a "?"
  std::vector<Header> m_required_headers;
  std::optional<std::string> m_required_body;
  int m_status = 200;
  std::vector<Header> m_reply_headers;
  std::string m_reply_body;
  std::chrono::milliseconds m_delay{0};
  std::optional<int> m_times = 1;  // nullopt: any number
  bool m_never_reply = false;
  std::atomic<int> m_used{0};  // changed under FakeServer's mutex
};

// Listens on 127.0.0.1 (or another loopback address, for a second origin) at a port
// chosen by the system, one thread per connection, with keep-alive. Routes are matched by method and path:
// - `on("GET", "/api/x")` matches that path with any query string or none;
// - `on("GET", "/api/x?a=1&b=2")` matches only that exact raw query ("/api/x?" = no query).
// A request matching no route, or more than one, gets a 500 ("no route for GET /x") and
// fails the running test on the spot with the request shown. Setup failures (no socket)
// fail the test too and leave `url()` pointing at nothing.
class FakeServer {
 public:
  // `address`: an IPv4 address in dotted form, such as "127.0.0.2".
  explicit FakeServer(std::string address = "127.0.0.1");
  ~FakeServer();  // closes every connection and joins every thread
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // "http://ADDRESS:PORT", no trailing "/".
  std::string url() const;
  int port() const { return m_port; }

  // Adds a route for `method` and `path` (see the class comment for the query rule).
  Route& on(std::string method, std::string path);

  // Snapshot of the log so far, in order of arrival.
  std::vector<RecordedRequest> requests() const;
  // Waits until the log holds at least `count` requests (a request is logged once fully
  // read, before any delay); false when `limit` passes first.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Requests that got the 500 because no route, or more than one, matched them.
  std::vector<RecordedRequest> unmatched() const;
  // Descriptions of the routes not used as often as they should have been.
  std::vector<std::string> unused_routes() const;
  // Adds a test failure naming each unused route; returns true when there was none.
  bool verify() const;

 private:
  struct Connection;
  void accept_loop();
  void serve(Connection& connection);
  void answer(int fd, RecordedRequest& request, bool& keep_alive);

  std::string m_address;
  int m_listen_fd = -1;
  int m_port = 0;
  int m_stop_pipe[2] = {-1, -1};  // written once on destruction to wake every poll()

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_logged;
  std::vector<std::unique_ptr<Route>> m_routes;
  std::vector<RecordedRequest> m_log;
  std::vector<std::size_t> m_unmatched;  // indexes into m_log
  std::vector<std::unique_ptr<Connection>> m_connections;
  std::uint64_t m_next_connection_id = 1;
  std::thread m_acceptor;
};

// A gtest base class holding a FakeServer that is verified after each test.
class FakeServerTest : public ::testing::Test {
 protected:
  void TearDown() override { server.verify(); }
  FakeServer server;
};

// A port on 127.0.0.1 that refuses connections: bound but never listening, and held for
// the object's lifetime so no one else takes it.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return m_port; }
  std::string url() const;  // "http://127.0.0.1:PORT"

 private:
  int m_fd = -1;
  int m_port = 0;
};

}  // namespace vaxtel::test

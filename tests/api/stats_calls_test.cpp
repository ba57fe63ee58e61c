// The three statistics calls against the loopback server: paths with encoded ids, query
// pairs in order, decoding, failures, log lines, and sending them together.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/stats.hpp"
#include "tests/api/log_capture.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

using namespace std::chrono_literals;

// The shared success answer has the five counters and no comparison; MapsFailures also uses its
// length to work out an error column.
const std::string k_stats = R"({"pageviews":10,"visitors":4,"visits":5,"bounces":2,"totaltime":300})";

class StatsCallsTest : public test::FakeServerTest {
 protected:
  ApiClient client = new_client_with_token(server.url(), "t0k");
};

TEST_F(StatsCallsTest, SendsEachCallToItsPathWithItsPairs) {
  // Pairs go in the order startAt, endAt, compare, url, title: compare=true is sent as "prev", url
  // "/" becomes %2F, and an empty title is still sent.
  server.on("GET", "/api/websites/w1/stats?startAt=1&endAt=2&compare=prev&url=%2F&title=")
      .with_header("Authorization", "Bearer t0k")
      .reply(200, k_stats);
  server.on("GET", "/api/websites/w1/active?")
      .with_header("Authorization", "Bearer t0k")
      .reply(200, R"({"visitors":3})");
  // This route has no with_header, so the credential is not checked here.
  server.on("GET", "/api/websites/w1/metrics?startAt=1&endAt=2&type=path&limit=10")
      .reply(200, R"([{"x":"/","y":9},{"x":"/a b","y":1}])");

  auto stats =
      send(client, website_stats("w1", {.range = {"1", "2"}, .compare = true, .filters = {.url = "/", .title = ""}}));
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(stats->pageviews, 10);
  EXPECT_EQ(stats->totaltime, 300);
  // The answer has no comparison, so the member stays empty even though compare was asked for.
  EXPECT_FALSE(stats->comparison.has_value());

  auto active = send(client, active_visitors("w1"));
  ASSERT_TRUE(active) << active.error().to_string();
  EXPECT_EQ(active->visitors, 3);

  // api:: is needed because the variable being declared, metrics, is already in scope inside its
  // own initializer and would hide the function.
  auto metrics = send(client, api::metrics("w1", {.range = {"1", "2"}, .type = "path", .limit = 10}));
  ASSERT_TRUE(metrics) << metrics.error().to_string();
  ASSERT_EQ(metrics->size(), 2u);
  EXPECT_EQ((*metrics)[0].x, "/");
  EXPECT_EQ((*metrics)[1].x, "/a b");
  EXPECT_EQ((*metrics)[1].y, 1);
}

TEST_F(StatsCallsTest, EncodesTheWebsiteIdAsOneSegment) {
  struct Case {
    std::string id;
    std::string path;
  };
  // Each id is encoded as one segment: reserved characters are escaped, a space becomes %20 (not
  // "+" as in queries), "%" becomes %25, é becomes its UTF-8 bytes, and the dots of "../users"
  // stay while its slash is escaped.
  const std::vector<Case> cases = {
      {"a/b", "/api/websites/a%2Fb/active"},           {"a?b", "/api/websites/a%3Fb/active"},
      {"a#b", "/api/websites/a%23b/active"},           {"a b", "/api/websites/a%20b/active"},
      {"50%", "/api/websites/50%25/active"},           {"é", "/api/websites/%C3%A9/active"},
      {"../users", "/api/websites/..%2Fusers/active"},
  };
  // All routes are registered before any call is made.
  for (const auto& c : cases) server.on("GET", c.path).reply(200, R"({"visitors":1})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto active = send(client, active_visitors(c.id));
    EXPECT_TRUE(active) << active.error().to_string();
  }
}

TEST_F(StatsCallsTest, MapsFailures) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;
  };
  // A 403 reads "Not authenticated" like a 401; 599 has no reason phrase, so "<unknown status
  // code>" stands in its place. The trailing "]" sits one past the end of k_stats, so for a text
  // of N characters the column is N+1.
  const std::vector<Case> cases = {
      {"empty 200", 200, "", "EOF while parsing a value at line 1 column 0"},
      {"403 with a message", 403, R"({"message":"x"})", "Not authenticated"},
      {"404 with a message", 404, R"({"message":"x"})", "API error (404 Not Found): x"},
      {"599", 599, "", "API error (599 <unknown status code>): "},
      {"missing counter", 200, R"({"pageviews":1})", "missing field `visitors` at line 1 column 15"},
      {"trailing text", 200, k_stats + "]",
       std::string("trailing characters at line 1 column ") + std::to_string(k_stats.size() + 1)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case gets its own website id (w0, w1, ...) so the routes on the shared fixture server
    // never collide.
    server.on("GET", std::string("/api/websites/w") + std::to_string(i) + "/stats")
        .reply(cases[i].status, cases[i].body);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto stats = send(client, website_stats(std::string("w") + std::to_string(i), {.compare = true}));
    ASSERT_FALSE(stats);
    EXPECT_EQ(stats.error().to_string(), cases[i].want);
  }
}

// A metrics answer must be a list: [] gives an empty list, while null or a lone object fails with
// kind json.
TEST_F(StatsCallsTest, ReadsMetricListsStrictly) {
  server.on("GET", "/api/websites/empty/metrics").reply(200, "[]");
  server.on("GET", "/api/websites/null/metrics").reply(200, "null");
  server.on("GET", "/api/websites/object/metrics").reply(200, R"({"x":"/","y":1})");
  auto empty = send(client, api::metrics("empty", {}));
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_TRUE(empty->empty());
  for (const std::string id : {"null", "object"}) {
    SCOPED_TRACE(id);
    auto metrics = send(client, api::metrics(id, {}));
    ASSERT_FALSE(metrics);
    EXPECT_EQ(metrics.error().kind, ApiErrorKind::json);
    // Only a substring of the message is checked, not the whole text.
    EXPECT_NE(metrics.error().to_string().find("expected a sequence"), std::string::npos)
        << metrics.error().to_string();
  }
}

TEST_F(StatsCallsTest, KeepsTheComparisonWhenSent) {
  server.on("GET", "/api/websites/w1/stats")
      .reply(200, R"({"pageviews":10,"visitors":4,"visits":5,"bounces":2,"totaltime":300,)"
                  R"("comparison":{"pageviews":9,"visitors":3,"visits":4,"bounces":1,"totaltime":250}})");
  auto stats = send(client, website_stats("w1", {.compare = true}));
  ASSERT_TRUE(stats) << stats.error().to_string();
  ASSERT_TRUE(stats->comparison.has_value());
  EXPECT_EQ(stats->comparison->totaltime, 250);
}

// With no credential, each call still logs "GET" with the URL, plus its query pairs in debug form
// when there are any, and is then refused before sending. The id appears encoded in the path
// (w%201), the pair values raw, and an empty range is still listed.
TEST_F(StatsCallsTest, LogsTheRequestLinesEvenWithoutACredential) {
  const ApiClient anonymous = new_client(server.url());
  testing::LogCapture capture;
  EXPECT_EQ(send(anonymous, website_stats("w1", {.range = {"1700000000000", "1700086400000"}})).error().to_string(),
            "Not authenticated");
  EXPECT_FALSE(send(anonymous, active_visitors("w1")));
  EXPECT_FALSE(send(anonymous, api::metrics("w 1", {.type = "path"})));
  const std::string base = server.url();
  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{
                "GET " + base + R"(/api/websites/w1/stats ?[("startAt", "1700000000000"), ("endAt", "1700086400000")])",
                "GET " + base + "/api/websites/w1/active",
                "GET " + base + R"(/api/websites/w%201/metrics ?[("startAt", ""), ("endAt", ""), ("type", "path")])",
            }));
  // None of the three calls reached the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(StatsCallsTest, ADashboardSendsItsThreeCallsTogether) {
  // Each route waits 400ms before answering, so calls sent one after another could not all arrive
  // before the first one finishes.
  server.on("GET", "/api/websites/w1/stats").delay(400ms).reply(200, k_stats);
  server.on("GET", "/api/websites/w1/active").delay(400ms).reply(200, R"({"visitors":7})");
  server.on("GET", "/api/websites/w1/metrics").delay(400ms).reply(200, R"([{"x":"/","y":9}])");
  const TimeRange range{"1", "2"};
  // send_all returns the three results as a tuple in argument order, each with its own success
  // type.
  auto [stats, active, metrics] = send_all(client, website_stats("w1", {.range = range}), active_visitors("w1"),
                                           api::metrics("w1", {.range = range, .type = "path"}));
  ASSERT_TRUE(stats) << stats.error().to_string();
  ASSERT_TRUE(active) << active.error().to_string();
  ASSERT_TRUE(metrics) << metrics.error().to_string();
  EXPECT_EQ(stats->visits, 5);
  EXPECT_EQ(active->visitors, 7);
  EXPECT_EQ(metrics->at(0).y, 9);

  auto log = server.requests();
  ASSERT_EQ(log.size(), 3u);
  // The check compares the latest arrival with the earliest completion: if the calls ran together,
  // every request arrives before any of them completes.
  auto last_arrival = log[0].arrived_at;
  // completed_at is optional; value() throws if a request has no completion time.
  auto first_completion = log[0].completed_at.value();
  for (const auto& r : log) {
    last_arrival = std::max(last_arrival, r.arrived_at);
    first_completion = std::min(first_completion, r.completed_at.value());
  }
  EXPECT_LT(last_arrival, first_completion) << "the calls ran one after another";
}

}  // namespace
}  // namespace vaxtel::api

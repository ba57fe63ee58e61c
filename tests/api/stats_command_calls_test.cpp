// The calls only the stats command makes (pageviews, expanded metrics, values, date range,
// realtime) against the loopback server: paths, query pairs, decoding and failures.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/stats.hpp"
#include "tests/api/log_capture.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

using nlohmann::json;

class StatsCommandCallsTest : public test::FakeServerTest {
 protected:
  // The routes in the first test demand this key header.
  ApiClient client = new_client_with_api_key(server.url(), "k3y");
};

// One call with an untyped answer, as the test tables need it.
using UntypedCall = std::function<ApiResult<json>(const ApiClient&, std::string_view)>;

TEST_F(StatsCommandCallsTest, SendsEachUntypedCallToItsPath) {
  // A negative startAt is passed through as "-1".
  const TimeRange range{"-1", "2"};
  struct Case {
    std::string name;
    UntypedCall call;
    std::string route;  // with its exact query ("?" alone: none)
  };
  // The routes pin the exact query: type "a b" becomes a+b, "x&y" becomes x%26y, and date range
  // and realtime send none. Realtime lives under /api/realtime/, not under the website path.
  const std::vector<Case> cases = {
      {"metrics expanded",
       [&](const ApiClient& c, std::string_view id) {
         return send(c, metrics_expanded(id, {.range = range, .type = "a b", .limit = 3}));
       },
       "/api/websites/w%2F1/metrics/expanded?startAt=-1&endAt=2&type=a+b&limit=3"},
      {"values",
       [&](const ApiClient& c, std::string_view id) {
         return send(c, values(id, {range, "x&y"}));
       },
       "/api/websites/w%2F1/values?startAt=-1&endAt=2&type=x%26y"},
      {"date range", [](const ApiClient& c, std::string_view id) { return send(c, date_range(id)); },
       "/api/websites/w%2F1/daterange?"},
      {"realtime", [](const ApiClient& c, std::string_view id) { return send(c, realtime(id)); },
       "/api/realtime/w%2F1?"},
  };
  for (const auto& c : cases) {
    // Every route gives the same unsorted object; the comparison below holds because
    // nlohmann::json compares objects by content, not by member order.
    server.on("GET", c.route).with_header("x-vaxtel-api-key", "k3y").reply(200, R"({"b":[1,2.5],"a":null})");
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The id "w/1" must be sent as w%2F1 in every path.
    auto got = c.call(client, "w/1");
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(*got, json::parse(R"({"a":null,"b":[1,2.5]})"));
  }
}

TEST_F(StatsCommandCallsTest, KeepsAnswersOfAnyShapeAndFailsOnBadOnes) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;  // the decoded value as compact JSON, or the error text
  };
  // values passes any JSON shape through unchanged; an empty or broken body gives the decoder's
  // text, a 401 reads "Not authenticated", and a plain-text 500 body becomes the message.
  const std::vector<Case> cases = {
      {"array", 200, R"([{"name":"Chrome","visitors":3}])", R"([{"name":"Chrome","visitors":3}])"},
      {"string", 200, R"("x")", R"("x")"},
      {"null", 200, "null", "null"},
      {"empty body", 200, "", "EOF while parsing a value at line 1 column 0"},
      {"bad JSON", 200, "{x", "key must be a string at line 1 column 2"},
      {"401", 401, "", "Not authenticated"},
      {"404 with a message", 404, R"({"message":"Website not found"})", "API error (404 Not Found): Website not found"},
      {"500 with plain text", 500, "boom", "API error (500 Internal Server Error): boom"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case gets its own website id so the routes never collide.
    server.on("GET", std::string("/api/websites/w") + std::to_string(i) + "/values")
        .reply(cases[i].status, cases[i].body);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto got = send(client, values(std::string("w") + std::to_string(i), {.type = "browser"}));
    // dump() gives compact JSON, the same form as the want strings.
    EXPECT_EQ(got ? got->dump() : got.error().to_string(), cases[i].want);
  }
}

TEST_F(StatsCommandCallsTest, DecodesPageviewsWithBothListsRequired) {
  struct Case {
    std::string name;
    std::string body;
    std::string want;  // "pageviews=..;sessions=.." or the error text
  };
  // Both lists are required, extra members are ignored, duplicate members are refused, and y must
  // be an integer (the string "1" fails while -1 is accepted).
  const std::vector<Case> cases = {
      {"both lists, extra member ignored",
       R"({"pageviews":[{"x":"2024-01-01 00:00:00","y":7},{"x":"2024-01-02 00:00:00","y":-1}],)"
       R"("sessions":[{"x":"2024-01-01 00:00:00","y":3}],"extra":{"a":1}})",
       "pageviews=2024-01-01 00:00:00:7,2024-01-02 00:00:00:-1,;sessions=2024-01-01 00:00:00:3,"},
      {"empty lists", R"({"pageviews":[],"sessions":[]})", "pageviews=;sessions="},
      {"sessions missing", R"({"pageviews":[]})", "missing field `sessions` at line 1 column 16"},
      {"pageviews twice", R"({"pageviews":[],"pageviews":[],"sessions":[]})",
       "duplicate field `pageviews` at line 1 column 27"},
      {"count as text", R"({"pageviews":[{"x":"a","y":"1"}],"sessions":[]})",
       "invalid type: string \"1\", expected i64 at line 1 column 30"},
      {"empty body", "", "EOF while parsing a value at line 1 column 0"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.on("GET", std::string("/api/websites/w") + std::to_string(i) + "/pageviews").reply(200, cases[i].body);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto got = send(client, pageviews(std::string("w") + std::to_string(i), {.unit = "day"}));
    std::string text;
    if (got) {
      text = "pageviews=";
      // Each point is written as x:y followed by a comma, so the colons inside the date mix with
      // the separator; the want strings use that same form.
      for (const auto& p : got->pageviews) text += p.x + ":" + std::to_string(p.y) + ",";
      text += ";sessions=";
      for (const auto& p : got->sessions) text += p.x + ":" + std::to_string(p.y) + ",";
    } else {
      text = got.error().to_string();
    }
    EXPECT_EQ(text, cases[i].want);
  }
}

TEST_F(StatsCommandCallsTest, SendsPageviewPairsInOrderAndLogsTheRequest) {
  // Pairs go in the order startAt, endAt, unit, timezone; in the query the "/" in Europe/Berlin
  // becomes %2F.
  server.on("GET", "/api/websites/w1/pageviews?startAt=1&endAt=2&unit=day&timezone=Europe%2FBerlin")
      .reply(200, R"({"pageviews":[],"sessions":[]})");
  server.on("GET", "/api/websites/w1/daterange?").reply(200, "{}");
  testing::LogCapture capture;
  auto pageviews =
      send(client, api::pageviews("w1", {.range = {"1", "2"}, .unit = "day", .timezone = "Europe/Berlin"}));
  ASSERT_TRUE(pageviews) << pageviews.error().to_string();
  auto range = send(client, date_range("w1"));
  ASSERT_TRUE(range) << range.error().to_string();
  const std::string base = server.url();
  const auto messages = capture.messages();
  // Four messages: a request line and a response line for each of the two calls.
  ASSERT_EQ(messages.size(), 4u);
  // In the log the timezone value is shown raw, not encoded.
  EXPECT_EQ(messages[0], "GET " + base +
                             R"(/api/websites/w1/pageviews ?[("startAt", "1"), ("endAt", "2"), ("unit", "day"), )"
                             R"(("timezone", "Europe/Berlin")])");
  // rfind with position 0 tests for a prefix: only the start of the response line is fixed.
  EXPECT_EQ(messages[1].rfind("Response (200 OK): ", 0), 0u) << messages[1];
  EXPECT_EQ(messages[2], "GET " + base + "/api/websites/w1/daterange");
}

// Without a credential these calls fail as not_authenticated, and no request reaches the server.
TEST_F(StatsCommandCallsTest, SendsNothingWithoutACredential) {
  const ApiClient anonymous = new_client(server.url());
  EXPECT_EQ(send(anonymous, api::pageviews("w1", {})).error().kind, ApiErrorKind::not_authenticated);
  EXPECT_EQ(send(anonymous, realtime("w1")).error().kind, ApiErrorKind::not_authenticated);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vaxtel::api

// dashboard, today and health run in-process against the loopback server: the requests
// (paths, ranges, credential), what is printed on which stream, the order in which
// failures are reported, and that the overviews' requests are in flight together.
#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/command_outcome.hpp"

#include "cli/commands/convenience.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::cli {
namespace {

using namespace std::chrono_literals;

// 2024-03-05T15:20:30.123Z; midnight of that day is 1709596800000.
constexpr std::int64_t k_now_ms = 1709652030123;
// Every dashboard and today run gets this fixed clock through `.now`, so the time ranges in
// request paths are exact numbers.
const Clock k_clock = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(k_now_ms)); };

// Has no "comparison" field, so the JSON tests expect `"comparison": null`; k_stats_compared
// carries one, which human output never prints.
const std::string k_stats = R"({"pageviews":120,"visitors":40,"visits":55,"bounces":12,"totaltime":3600})";
const std::string k_stats_compared =
    R"({"pageviews":120,"visitors":40,"visits":55,"bounces":12,"totaltime":3600,)"
    R"("comparison":{"pageviews":100,"visitors":30,"visits":50,"bounces":10,"totaltime":3000}})";
const std::string k_active = R"({"visitors":3})";

// `n` pages "/p1".."/pn" with counts n..1.
std::string pages_json(int n) {
  // For n = 3 this builds [{"x":"/p1","y":3},{"x":"/p2","y":2},{"x":"/p3","y":1}]; a comma goes
  // before every element but the first.
  std::string text = "[";
  for (int i = 1; i <= n; ++i) {
    if (i > 1) text += ",";
    text += R"({"x":"/p)" + std::to_string(i) + R"(","y":)" + std::to_string(n + 1 - i) + "}";
  }
  return text + "]";
}

// Fixture over the fake server; `server` comes from the base class and is built before `client`,
// so its URL is ready when the client is made.
class ConvenienceTest : public test::FakeServerTest {
 protected:
  template <class Run>
  Result<void, CliError> capture(OutputMode mode, Run run) {
    // Both streams are emptied before each run, so a test that runs several commands sees only the
    // latest command's output.
    out.str("");
    err.str("");
    Output output(out, err, Style(Colour::Off), mode);
    return run(output);
  }
  Result<void, CliError> dashboard(OutputMode mode) {
    return capture(mode, [&](Output& o) {
      // Dashboard and today get the client, website "w1" and the fixed clock; health gets only the
      // client.
      return testing::run_command(cmd::Dashboard{}, o, {.client = client, .website = "w1", .now = k_clock});
    });
  }
  Result<void, CliError> today(OutputMode mode) {
    return capture(mode, [&](Output& o) {
      return testing::run_command(cmd::Today{}, o, {.client = client, .website = "w1", .now = k_clock});
    });
  }
  Result<void, CliError> health(OutputMode mode) {
    return capture(mode, [&](Output& o) { return testing::run_command(cmd::Health{}, o, {.client = client}); });
  }

  // The token "t0k" is what the routes match as "Bearer t0k" in the Authorization header.
  api::ApiClient client = api::new_client_with_token(server.url(), "t0k");
  std::ostringstream out;
  std::ostringstream err;
};

// Maps success to "succeeded" so one EXPECT_EQ can compare either outcome, and gives assertions a
// readable failure message.
std::string error_text(const Result<void, CliError>& result) {
  return result ? "succeeded" : cli_error_to_string(result.error());
}

TEST_F(ConvenienceTest, DashboardAsksForTheLast24HoursAndShowsTenPages) {
  // The start is exactly 24 hours before now: 1709652030123 - 86400000 = 1709565630123, and the
  // end is now itself.
  server.on("GET", "/api/websites/w1/stats?startAt=1709565630123&endAt=1709652030123")
      .with_header("Authorization", "Bearer t0k")
      .reply(200, k_stats_compared);
  server.on("GET", "/api/websites/w1/active?").with_header("Authorization", "Bearer t0k").reply(200, k_active);
  server.on("GET", "/api/websites/w1/metrics?startAt=1709565630123&endAt=1709652030123&type=path")
      .with_header("Authorization", "Bearer t0k")
      .reply(200, pages_json(12));

  // Human mode writes the whole report to err and leaves out empty. Of the 12 pages served, only
  // /p1 to /p10 are listed. The URL column is as wide as "/p10" (4 characters) and the Views
  // column as wide as "Views" (5), with trailing padding kept.
  auto result = dashboard(OutputMode::Human);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "Dashboard (last 24h)\n"
            "  Active Now: 3\n"
            "  Pageviews: 120\n"
            "  Visitors: 40\n"
            "  Visits: 55\n"
            "  Bounces: 12\n"
            "  Total Time: 3600\n"
            "\n"
            "Top Pages\n"
            "  URL   Views\n"
            "  ----  -----\n"
            "  /p1   12   \n"
            "  /p2   11   \n"
            "  /p3   10   \n"
            "  /p4   9    \n"
            "  /p5   8    \n"
            "  /p6   7    \n"
            "  /p7   6    \n"
            "  /p8   5    \n"
            "  /p9   4    \n"
            "  /p10  3    \n");
}

// These routes name no query, yet they answer the dashboard's requests, which do carry time
// ranges. JSON mode writes only to out, keeps all 11 pages with no cut at ten, and prints object
// keys in alphabetical order.
TEST_F(ConvenienceTest, DashboardJsonHoldsEveryPageAndANullComparison) {
  server.on("GET", "/api/websites/w1/stats").reply(200, k_stats);
  server.on("GET", "/api/websites/w1/active").reply(200, k_active);
  server.on("GET", "/api/websites/w1/metrics").reply(200, pages_json(11));

  auto result = dashboard(OutputMode::Json);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(err.str(), "");
  std::string pages;
  for (int i = 1; i <= 11; ++i) {
    // Each page object is indented four spaces and its fields six; y = 12 - i gives 11 down to 1,
    // matching pages_json(11).
    pages += "    {\n      \"x\": \"/p" + std::to_string(i) + "\",\n      \"y\": " + std::to_string(12 - i) + "\n    }";
    pages += i < 11 ? ",\n" : "\n";
  }
  EXPECT_EQ(out.str(),
            "{\n"
            "  \"active\": {\n"
            "    \"visitors\": 3\n"
            "  },\n"
            "  \"stats\": {\n"
            "    \"bounces\": 12,\n"
            "    \"comparison\": null,\n"
            "    \"pageviews\": 120,\n"
            "    \"totaltime\": 3600,\n"
            "    \"visitors\": 40,\n"
            "    \"visits\": 55\n"
            "  },\n"
            "  \"topPages\": [\n" +
                pages +
                "  ]\n"
                "}\n");
}

// With an empty metrics reply, human output ends in a "(no results)" line and JSON ends in an
// empty topPages array; only the tails are checked.
TEST_F(ConvenienceTest, DashboardWithoutPages) {
  struct Case {
    std::string name;
    OutputMode mode;
    std::string want_out;
    std::string want_err_tail;
  };
  const std::vector<Case> cases = {
      {"human", OutputMode::Human, "", "Top Pages\n  (no results)\n"},
      {"json", OutputMode::Json, "  \"topPages\": []\n}\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/websites/w1/stats").reply(200, k_stats);
    server.on("GET", "/api/websites/w1/active").reply(200, k_active);
    server.on("GET", "/api/websites/w1/metrics").reply(200, "[]");
    auto result = dashboard(c.mode);
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_TRUE(out.str().ends_with(c.want_out)) << out.str();
    EXPECT_TRUE(err.str().ends_with(c.want_err_tail)) << err.str();
  }
}

// Several requests may fail, but only one error is returned. The cases show the order: stats
// first, then active, then pages. A 200 reply whose body will not decode counts as a failure too.
TEST_F(ConvenienceTest, OverviewFailuresAreReportedInAFixedOrderAfterEveryAnswer) {
  // Replies as "status body" texts; the pages reply is not used by today.
  struct Case {
    std::string name;
    bool today;
    std::string stats, active, pages;
    std::string want;
  };
  // The "200 " prefix turns the shared bodies into the "status body" form that `answer` splits.
  const std::string stats_ok = "200 " + k_stats;
  const std::string active_ok = "200 " + k_active;
  const std::string pages_ok = "200 []";
  const std::vector<Case> cases = {
      {"active fails alone", false, stats_ok, R"(500 {"message":"active down"})", pages_ok,
       "API error (500 Internal Server Error): active down"},
      {"pages fail alone", false, stats_ok, active_ok, R"(404 {"message":"no metrics"})",
       "API error (404 Not Found): no metrics"},
      {"stats and pages fail: stats", false, "401 ", active_ok, "500 x", "Not authenticated"},
      {"active and pages fail: active", false, stats_ok, "200 {}", "500 x",
       "missing field `visitors` at line 1 column 2"},
      {"all fail: stats", false, "502 gateway", "500 a", "500 b", "API error (502 Bad Gateway): gateway"},
      {"today, both fail: stats", true, "200 []", "403 ", pages_ok,
       "invalid length 0, expected struct WebsiteStats with 6 elements at line 1 column 2"},
      {"today, active fails", true, stats_ok, "503 ", pages_ok, "API error (503 Service Unavailable): "},
  };
  // Each reply needs a three-digit status and a space. The status comes from the first three
  // characters and the body from the fifth on, so "401 " gives an empty body.
  const auto answer = [&](const std::string& path, const std::string& reply) {
    server.on("GET", path).reply(std::stoi(reply.substr(0, 3)), reply.substr(4));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's request log grows across cases, so each case counts only the requests made
    // after this point.
    const std::size_t before = server.requests().size();
    answer("/api/websites/w1/stats", c.stats);
    answer("/api/websites/w1/active", c.active);
    if (!c.today) answer("/api/websites/w1/metrics", c.pages);
    auto result = c.today ? today(OutputMode::Human) : dashboard(OutputMode::Human);
    EXPECT_EQ(error_text(result), c.want);
    // A failed overview prints nothing at all, not even the answers that did succeed.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
    // The request count stays the same when one request fails, so every request is still sent:
    // three for dashboard, two for today.
    EXPECT_EQ(server.requests().size() - before, c.today ? 2u : 3u);
  }
}

// Each reply is held back 300ms. If the command waited for one answer before sending the next
// request, a later request would arrive after an earlier one had completed.
TEST_F(ConvenienceTest, OverviewRequestsAreInFlightTogether) {
  struct Case {
    std::string name;
    bool today;
    std::size_t requests;
  };
  const std::vector<Case> cases = {{"dashboard", false, 3}, {"today", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.requests().size();
    server.on("GET", "/api/websites/w1/stats").delay(300ms).reply(200, k_stats);
    server.on("GET", "/api/websites/w1/active").delay(300ms).reply(200, k_active);
    if (!c.today) server.on("GET", "/api/websites/w1/metrics").delay(300ms).reply(200, "[]");
    auto result = c.today ? today(OutputMode::Json) : dashboard(OutputMode::Json);
    ASSERT_TRUE(result) << error_text(result);
    auto log = server.requests();
    // Drops the entries logged by earlier cases.
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(log.size(), c.requests);
    // Every request had arrived before the first answer went out: none waited for another.
    const auto last_arrival =
        std::max_element(log.begin(), log.end(), [](auto& a, auto& b) { return a.arrived_at < b.arrived_at; })
            ->arrived_at;
    for (const auto& request : log) {
      ASSERT_TRUE(request.completed_at.has_value()) << request.describe();
      // Every request must finish after the latest arrival. Only requests that were all open at
      // once can pass this.
      EXPECT_LT(last_arrival, *request.completed_at) << request.describe();
    }
  }
}

// Today runs from midnight UTC (1709596800000) to now. Each route allows two calls because the
// test runs the command twice.
TEST_F(ConvenienceTest, TodayRunsFromMidnightUtcToNow) {
  server.on("GET", "/api/websites/w1/stats?startAt=1709596800000&endAt=1709652030123")
      .with_header("Authorization", "Bearer t0k")
      .reply(200, k_stats_compared)
      .times(2);
  server.on("GET", "/api/websites/w1/active?").with_header("Authorization", "Bearer t0k").reply(200, k_active).times(2);

  auto human = today(OutputMode::Human);
  ASSERT_TRUE(human) << error_text(human);
  EXPECT_EQ(out.str(), "");
  // Human output has a "Today" heading and no top pages section; the comparison values are not
  // shown.
  EXPECT_EQ(err.str(),
            "Today\n"
            "  Active Now: 3\n"
            "  Pageviews: 120\n"
            "  Visitors: 40\n"
            "  Visits: 55\n"
            "  Bounces: 12\n"
            "  Total Time: 3600\n");

  // JSON output does include the comparison object, because this reply carries one.
  auto json = today(OutputMode::Json);
  ASSERT_TRUE(json) << error_text(json);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str(),
            "{\n"
            "  \"active\": {\n"
            "    \"visitors\": 3\n"
            "  },\n"
            "  \"stats\": {\n"
            "    \"bounces\": 12,\n"
            "    \"comparison\": {\n"
            "      \"bounces\": 10,\n"
            "      \"pageviews\": 100,\n"
            "      \"totaltime\": 3000,\n"
            "      \"visitors\": 30,\n"
            "      \"visits\": 50\n"
            "    },\n"
            "    \"pageviews\": 120,\n"
            "    \"totaltime\": 3600,\n"
            "    \"visitors\": 40,\n"
            "    \"visits\": 55\n"
            "  }\n"
            "}\n");
}

TEST_F(ConvenienceTest, PagePathsFromTheServerAreEscaped) {
  server.on("GET", "/api/websites/w1/stats").reply(200, k_stats);
  server.on("GET", "/api/websites/w1/active").reply(200, k_active);
  // The path holds an ESC control character.
  server.on("GET", "/api/websites/w1/metrics").reply(200, R"([{"x":"/a\u001b[2Jb","y":1}])");
  auto result = dashboard(OutputMode::Human);
  ASSERT_TRUE(result) << error_text(result);
  // ESC is printed as the literal text \x1b, so server data cannot send terminal control
  // sequences. Column padding still follows the escaped text.
  EXPECT_TRUE(err.str().ends_with("  /a\\x1b[2Jb  1    \n")) << err.str();
}

TEST_F(ConvenienceTest, HealthSaysHowTheServerIsAndFailsWhenUnhealthy) {
  struct Case {
    std::string name;
    OutputMode mode;
    int status;
    std::string body;
    // "Reported" means the command printed its own message and returned a failure that needs no
    // further text.
    std::string want_result;  // "succeeded", "" for Reported, else the message
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"healthy", OutputMode::Human, 200, R"({"ok":true})", "succeeded", "", "Vaxtel instance is healthy.\n"},
      {"healthy, json", OutputMode::Json, 200, R"({"ok":true,"db":"up"})", "succeeded", "{\n  \"ok\": true\n}\n", ""},
      {"unhealthy", OutputMode::Human, 200, R"({"ok":false})", "", "",
       "Vaxtel instance returned unhealthy status.\n"},
      {"unhealthy, json", OutputMode::Json, 200, R"({"ok":false})", "", "{\n  \"ok\": false\n}\n", ""},
      {"refused", OutputMode::Human, 401, "", "Not authenticated", "", ""},
      {"server error", OutputMode::Json, 500, R"({"message":"down"})", "API error (500 Internal Server Error): down",
       "", ""},
      {"not json", OutputMode::Human, 200, "OK", "expected value at line 1 column 1", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/heartbeat?").reply(c.status, c.body);
    auto result = health(c.mode);
    if (c.want_result.empty()) {
      ASSERT_FALSE(result);
      EXPECT_TRUE(result.error().is<CliError::Reported>());
    } else {
      EXPECT_EQ(error_text(result), c.want_result);
    }
    EXPECT_EQ(out.str(), c.want_out);
    EXPECT_EQ(err.str(), c.want_err);
  }
  // The client holds a token, yet no health request across all cases sends an Authorization
  // header.
  for (const auto& request : server.requests()) {
    EXPECT_FALSE(request.has_header("Authorization")) << request.describe();
  }
}

TEST_F(ConvenienceTest, HealthLinesInColour) {
  std::ostringstream colour_err;
  // No output mode is given here. The status lines still go to the error stream, and both runs
  // share colour_err, so it holds two lines.
  Output output(out, colour_err, Style(Colour::On));
  server.on("GET", "/api/heartbeat").reply(200, R"({"ok":true})");
  EXPECT_TRUE(testing::run_command(cmd::Health{}, output, {.client = client}));
  server.on("GET", "/api/heartbeat").reply(200, R"({"ok":false})");
  EXPECT_FALSE(testing::run_command(cmd::Health{}, output, {.client = client}));
  // ANSI colour codes: 32 is green for healthy, 31 is red for unhealthy, and 0 resets the colour.
  EXPECT_EQ(colour_err.str(),
            "\x1b[32mVaxtel instance is healthy.\x1b[0m\n"
            "\x1b[31mVaxtel instance returned unhealthy status.\x1b[0m\n");
}

// No fake server is used here. The closed port refuses the connection, which becomes an Api error
// of kind http, with nothing printed on either stream.
TEST(HealthCommand, ReportsAServerThatCannotBeReached) {
  test::ClosedPort closed;
  std::ostringstream out;
  std::ostringstream err;
  Output output(out, err, Style(Colour::Off));
  auto result =
      testing::run_command(cmd::Health{}, output, {.client = api::new_client_with_token(closed.url(), "t")});
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().is<CliError::Api>());
  EXPECT_EQ(result.error().get_if<CliError::Api>()->error.kind, api::ApiErrorKind::http);
  EXPECT_EQ(out.str() + err.str(), "");
}

}  // namespace
}  // namespace vaxtel::cli

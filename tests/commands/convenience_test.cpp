// dashboard, today and health in-process against the loopback server, through the whole
// program or a command run with a fixed clock: the requests and their ranges, the split
// between the streams, exit statuses, the order in which failures are reported, that the
// overviews' requests overlap, the ten top pages, escaped page paths and colour.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/commands/convenience.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

// Run options name only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::string>;

const std::string k_stats = R"({"pageviews":120,"visitors":40,"visits":55,"bounces":12,"totaltime":3600})";
const std::string k_active = R"({"visitors":3})";
const std::string k_pages = R"([{"x":"/","y":9},{"x":"/pricing","y":4}])";

const std::string k_counters =
    "  Active Now: 3\n"
    "  Pageviews: 120\n"
    "  Visitors: 40\n"
    "  Visits: 55\n"
    "  Bounces: 12\n"
    "  Total Time: 3600\n";

const std::string k_stats_json =
    "  \"stats\": {\n"
    "    \"bounces\": 12,\n"
    "    \"comparison\": null,\n"
    "    \"pageviews\": 120,\n"
    "    \"totaltime\": 3600,\n"
    "    \"visitors\": 40,\n"
    "    \"visits\": 55\n"
    "  }";

std::int64_t now_millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The value of query pair `name` of `request`, as sent.
std::string query_value(const RecordedRequest& request, const std::string& name) {
  for (const auto& pair : request.query_pairs) {
    if (pair.name == name) return pair.value;
  }
  return "<absent>";
}

class ConvenienceCommands : public FakeServerTest {
 protected:
  Env env() const { return {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}, {"VAXTEL_WEBSITE", "w1"}}; }
  RunResult run(const std::vector<std::string>& args) { return run_in_process(args, RunOptions{.env = env()}); }
};

TEST_F(ConvenienceCommands, DashboardAsksForTheLast24HoursInBothModes) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"human",
       {"dashboard"},
       "",
       "Dashboard (last 24h)\n" + k_counters +
           "\n"
           "Top Pages\n"
           "  URL       Views\n"
           "  --------  -----\n"
           "  /         9    \n"
           "  /pricing  4    \n"},
      {"json",
       {"dashboard", "--json"},
       "{\n"
       "  \"active\": {\n"
       "    \"visitors\": 3\n"
       "  },\n" +
           k_stats_json +
           ",\n"
           "  \"topPages\": [\n"
           "    {\n"
           "      \"x\": \"/\",\n"
           "      \"y\": 9\n"
           "    },\n"
           "    {\n"
           "      \"x\": \"/pricing\",\n"
           "      \"y\": 4\n"
           "    }\n"
           "  ]\n"
           "}\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/websites/w1/stats").with_header("x-vaxtel-api-key", "k3y").reply(200, k_stats);
    server.on("GET", "/api/websites/w1/active?").with_header("x-vaxtel-api-key", "k3y").reply(200, k_active);
    server.on("GET", "/api/websites/w1/metrics").with_header("x-vaxtel-api-key", "k3y").reply(200, k_pages);
    const std::size_t before = server.requests().size();
    const std::int64_t started = now_millis();
    const RunResult r = run(c.args);
    const std::int64_t finished = now_millis();
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);

    const auto log = server.requests();
    ASSERT_EQ(log.size() - before, 3u);
    for (std::size_t i = before; i < log.size(); ++i) {
      const auto& request = log[i];
      SCOPED_TRACE(request.describe());
      EXPECT_EQ(request.method, "GET");
      EXPECT_EQ(request.body, "");
      EXPECT_FALSE(request.has_header("Authorization"));
      if (request.path == "/api/websites/w1/active") continue;
      const std::vector<std::string> want_keys =
          request.path == "/api/websites/w1/metrics" ? std::vector<std::string>{"startAt", "endAt", "type"}
                                                     : std::vector<std::string>{"startAt", "endAt"};
      std::vector<std::string> keys;
      for (const auto& pair : request.query_pairs) keys.push_back(pair.name);
      EXPECT_EQ(keys, want_keys);
      const std::int64_t start = std::stoll(query_value(request, "startAt"));
      const std::int64_t end = std::stoll(query_value(request, "endAt"));
      EXPECT_EQ(end - start, 86'400'000);
      EXPECT_GE(end, started);
      EXPECT_LE(end, finished);
      if (keys.size() == 3) {
        EXPECT_EQ(query_value(request, "type"), "path");
      }
    }
  }
}

TEST_F(ConvenienceCommands, DashboardTakesTheWebsiteFromTheConfigurationFile) {
  server.on("GET", "/api/websites/stored-site/stats").with_header("Authorization", "Bearer t0k").reply(200, k_stats);
  server.on("GET", "/api/websites/stored-site/active").with_header("Authorization", "Bearer t0k").reply(200, k_active);
  server.on("GET", "/api/websites/stored-site/metrics").with_header("Authorization", "Bearer t0k").reply(200, "[]");
  TestHome home;
  write_file(home.config_home() / "vaxtel" / "config.toml",
             "url = \"" + server.url() + "/\"\ntoken = \"t0k\"\ndefault_website_id = \"stored-site\"\n");
  const RunResult r = run_in_process({"dashboard"}, RunOptions{.home = &home});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_TRUE(r.err.ends_with("Top Pages\n  (no results)\n")) << r;
}

TEST_F(ConvenienceCommands, OverviewsReportTheFirstFailureInFixedOrderAndPrintNothingElse) {
  // Replies as "status body" texts; today sends no pages request.
  struct Case {
    std::string name;
    std::string command;
    std::string stats, active, pages;
    std::string want;
  };
  const std::string stats_ok = "200 " + k_stats;
  const std::string active_ok = "200 " + k_active;
  const std::string pages_ok = "200 " + k_pages;
  const std::vector<Case> cases = {
      {"dashboard: active fails, stats fails too", "dashboard", R"(500 {"message":"stats broke"})",
       R"(502 {"message":"active broke"})", pages_ok, "API error (500 Internal Server Error): stats broke"},
      {"dashboard: active fails alone", "dashboard", stats_ok, R"(502 {"message":"active broke"})", pages_ok,
       "API error (502 Bad Gateway): active broke"},
      {"dashboard: pages and active fail", "dashboard", stats_ok, "401 ", "500 x", "Not authenticated"},
      {"dashboard: pages fail alone", "dashboard", stats_ok, active_ok, R"(404 {"message":"pages broke"})",
       "API error (404 Not Found): pages broke"},
      {"dashboard: stats and pages fail", "dashboard", "401 ", active_ok, "500 x", "Not authenticated"},
      {"dashboard: active and pages fail, active undecodable", "dashboard", stats_ok, "200 {}", "500 x",
       "missing field `visitors` at line 1 column 2"},
      {"dashboard: all fail", "dashboard", "502 gateway", "500 a", "500 b", "API error (502 Bad Gateway): gateway"},
      {"today: both fail", "today", R"(403 {"message":"stats broke"})", R"(500 {"message":"active broke"})", "",
       "Not authenticated"},
      {"today: both fail, stats undecodable", "today", "200 []", "403 ", "",
       "invalid length 0, expected struct WebsiteStats with 6 elements at line 1 column 2"},
      {"today: active fails", "today", stats_ok, R"(500 {"message":"active broke"})", "",
       "API error (500 Internal Server Error): active broke"},
      {"today: active fails with an empty body", "today", stats_ok, "503 ", "",
       "API error (503 Service Unavailable): "},
  };
  const auto answer = [&](const std::string& path, const std::string& reply) {
    server.on("GET", path).reply(std::stoi(reply.substr(0, 3)), reply.substr(4));
  };
  for (const auto& c : cases) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(c.name + (json ? ", json" : ""));
      const std::size_t before = server.requests().size();
      answer("/api/websites/w1/stats", c.stats);
      answer("/api/websites/w1/active", c.active);
      if (c.command == "dashboard") answer("/api/websites/w1/metrics", c.pages);
      std::vector<std::string> args = {c.command};
      if (json) args.push_back("--json");
      const RunResult r = run(args);
      EXPECT_EQ(r.exit_code, 1) << r;
      if (json) {
        EXPECT_EQ(r.out, R"({"error":")" + c.want + "\"}\n");
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.want + "\n");
      }
      EXPECT_EQ(server.requests().size() - before, c.command == "dashboard" ? 3u : 2u) << "every request was sent";
    }
  }
}

TEST_F(ConvenienceCommands, OverviewRequestsOverlap) {
  for (const std::string command : {"dashboard", "today"}) {
    SCOPED_TRACE(command);
    const std::size_t before = server.requests().size();
    server.on("GET", "/api/websites/w1/stats").delay(400ms).reply(200, k_stats);
    server.on("GET", "/api/websites/w1/active").delay(400ms).reply(200, k_active);
    if (command == "dashboard") server.on("GET", "/api/websites/w1/metrics").delay(400ms).reply(200, k_pages);
    const RunResult r = run({command, "--json"});
    EXPECT_EQ(r.exit_code, 0) << r;
    auto log = server.requests();
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(log.size(), command == "dashboard" ? 3u : 2u);
    // Each request arrived before any answer was sent: all were in flight at once.
    for (const auto& answered : log) {
      ASSERT_TRUE(answered.completed_at.has_value()) << answered.describe();
      for (const auto& arrived : log) {
        EXPECT_LT(arrived.arrived_at, *answered.completed_at) << arrived.describe() << answered.describe();
      }
    }
  }
}

TEST_F(ConvenienceCommands, TodayRunsFromMidnightUtcToNow) {
  server.on("GET", "/api/websites/w1/stats").with_header("x-vaxtel-api-key", "k3y").reply(200, k_stats).times(2);
  server.on("GET", "/api/websites/w1/active?").with_header("x-vaxtel-api-key", "k3y").reply(200, k_active).times(2);
  const std::int64_t started = now_millis();
  const RunResult human = run({"today"});
  const RunResult json = run({"--json", "today"});
  const std::int64_t finished = now_millis();
  EXPECT_EQ(human.exit_code, 0) << human;
  EXPECT_EQ(human.out, "");
  EXPECT_EQ(human.err, "Today\n" + k_counters);
  EXPECT_EQ(json.exit_code, 0) << json;
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out, "{\n  \"active\": {\n    \"visitors\": 3\n  },\n" + k_stats_json + "\n}\n");

  for (const auto& request : server.requests()) {
    if (request.path != "/api/websites/w1/stats") continue;
    SCOPED_TRACE(request.describe());
    ASSERT_EQ(request.query_pairs.size(), 2u);
    const std::int64_t start = std::stoll(query_value(request, "startAt"));
    const std::int64_t end = std::stoll(query_value(request, "endAt"));
    EXPECT_GE(end, started);
    EXPECT_LE(end, finished);
    EXPECT_EQ(start, end - end % 86'400'000) << "midnight UTC of the day the range ends";
  }
}

TEST_F(ConvenienceCommands, HealthSucceedsOnlyWhenTheServerSaysOk) {
  // A key is configured, and must still not be sent.
  const auto asked = [](std::string name, std::vector<std::string> args, int status, std::string reply, int want_exit,
                        std::string want_out, std::string want_err) {
    return GroupCase{.name = std::move(name), .args = std::move(args), .route = "/api/heartbeat?", .status = status,
                     .reply = std::move(reply), .want_out = std::move(want_out), .want_err = std::move(want_err),
                     .want_exit = want_exit,
                     .want_headers = {{"x-vaxtel-api-key", std::nullopt}, {"Authorization", std::nullopt}}};
  };
  const std::vector<GroupCase> cases = {
      asked("healthy", {"health"}, 200, R"({"ok":true})", 0, "", "Vaxtel instance is healthy.\n"),
      asked("healthy, json", {"health", "--json"}, 200, R"({"ok":true,"db":"up"})", 0, "{\n  \"ok\": true\n}\n", ""),
      asked("unhealthy: the red line once", {"health"}, 200, R"({"ok":false})", 1, "",
            "Vaxtel instance returned unhealthy status.\n"),
      asked("unhealthy, json: the document alone", {"--json", "health"}, 200, R"({"ok":false})", 1,
            "{\n  \"ok\": false\n}\n", ""),
      asked("refused", {"health"}, 401, "", 1, "", "Not authenticated\n"),
      asked("failed status, json", {"health", "--json"}, 500, R"({"message":"db down"})", 1,
            R"({"error":"API error (500 Internal Server Error): db down"})"
            "\n",
            ""),
      asked("not a health answer", {"health"}, 200, R"({"status":"ok"})", 1, "",
            "missing field `ok` at line 1 column 15\n"),
      asked("not JSON", {"health"}, 200, "OK", 1, "", "expected value at line 1 column 1\n"),
  };
  check_cases(server, {}, cases, RunOptions{.env = env()});
}

TEST_F(ConvenienceCommands, HealthWithoutAServerThereIsAFailure) {
  ClosedPort closed;
  const RunResult r = run_in_process({"health"}, RunOptions{.env = {{"VAXTEL_URL", closed.url()}, {"VAXTEL_TOKEN", "t"}}});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("request to " + closed.url() + "/api/heartbeat failed: ")) << r;
  EXPECT_EQ(r.err.find("healthy"), std::string::npos) << r;
}

TEST_F(ConvenienceCommands, HealthNeedsACredentialAlthoughItSendsNone) {
  const RunResult r = run_in_process({"health"}, RunOptions{.env = {{"VAXTEL_URL", server.url()}}});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_TRUE(r.err.starts_with("Not authenticated.\n\nFor agents / scripts (preferred):\n")) << r;
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

using namespace std::chrono_literals;

// 2024-03-05T15:20:30.123Z; midnight of that day is 1709596800000.
constexpr std::int64_t k_now_ms = 1709652030123;
const Clock k_clock = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(k_now_ms)); };

const std::string k_stats = R"({"pageviews":120,"visitors":40,"visits":55,"bounces":12,"totaltime":3600})";
const std::string k_stats_compared =
    R"({"pageviews":120,"visitors":40,"visits":55,"bounces":12,"totaltime":3600,)"
    R"("comparison":{"pageviews":100,"visitors":30,"visits":50,"bounces":10,"totaltime":3000}})";
const std::string k_active = R"({"visitors":3})";

// `n` pages "/p1".."/pn" with counts n..1.
std::string pages_json(int n) {
  std::string text = "[";
  for (int i = 1; i <= n; ++i) {
    if (i > 1) text += ",";
    text += R"({"x":"/p)" + std::to_string(i) + R"(","y":)" + std::to_string(n + 1 - i) + "}";
  }
  return text + "]";
}

class ConvenienceTest : public test::FakeServerTest {
 protected:
  template <class Run>
  Result<void, CliError> capture(OutputMode mode, Run run) {
    out.str("");
    err.str("");
    Output output(out, err, Style(Colour::Off), mode);
    return run(output);
  }
  Result<void, CliError> dashboard(OutputMode mode) {
    return capture(mode, [&](Output& o) {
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

  api::ApiClient client = api::new_client_with_token(server.url(), "t0k");
  std::ostringstream out;
  std::ostringstream err;
};

std::string error_text(const Result<void, CliError>& result) {
  return result ? "succeeded" : cli_error_to_string(result.error());
}

TEST_F(ConvenienceTest, DashboardAsksForTheLast24HoursAndShowsTenPages) {
  server.on("GET", "/api/websites/w1/stats?startAt=1709565630123&endAt=1709652030123")
      .with_header("Authorization", "Bearer t0k")
      .reply(200, k_stats_compared);
  server.on("GET", "/api/websites/w1/active?").with_header("Authorization", "Bearer t0k").reply(200, k_active);
  server.on("GET", "/api/websites/w1/metrics?startAt=1709565630123&endAt=1709652030123&type=path")
      .with_header("Authorization", "Bearer t0k")
      .reply(200, pages_json(12));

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

TEST_F(ConvenienceTest, DashboardJsonHoldsEveryPageAndANullComparison) {
  server.on("GET", "/api/websites/w1/stats").reply(200, k_stats);
  server.on("GET", "/api/websites/w1/active").reply(200, k_active);
  server.on("GET", "/api/websites/w1/metrics").reply(200, pages_json(11));

  auto result = dashboard(OutputMode::Json);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(err.str(), "");
  std::string pages;
  for (int i = 1; i <= 11; ++i) {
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

TEST_F(ConvenienceTest, TodayRunsFromMidnightUtcToNow) {
  server.on("GET", "/api/websites/w1/stats?startAt=1709596800000&endAt=1709652030123")
      .with_header("Authorization", "Bearer t0k")
      .reply(200, k_stats_compared)
      .times(2);
  server.on("GET", "/api/websites/w1/active?").with_header("Authorization", "Bearer t0k").reply(200, k_active).times(2);

  auto human = today(OutputMode::Human);
  ASSERT_TRUE(human) << error_text(human);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "Today\n"
            "  Active Now: 3\n"
            "  Pageviews: 120\n"
            "  Visitors: 40\n"
            "  Visits: 55\n"
            "  Bounces: 12\n"
            "  Total Time: 3600\n");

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
  server.on("GET", "/api/websites/w1/metrics").reply(200, R"([{"x":"/a\u001b[2Jb","y":1}])");
  auto result = dashboard(OutputMode::Human);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_TRUE(err.str().ends_with("  /a\\x1b[2Jb  1    \n")) << err.str();
}

TEST_F(ConvenienceTest, HealthLinesInColour) {
  std::ostringstream colour_err;
  Output output(out, colour_err, Style(Colour::On));
  server.on("GET", "/api/heartbeat").reply(200, R"({"ok":true})");
  EXPECT_TRUE(testing::run_command(cmd::Health{}, output, {.client = client}));
  server.on("GET", "/api/heartbeat").reply(200, R"({"ok":false})");
  EXPECT_FALSE(testing::run_command(cmd::Health{}, output, {.client = client}));
  EXPECT_EQ(colour_err.str(),
            "\x1b[32mVaxtel instance is healthy.\x1b[0m\n"
            "\x1b[31mVaxtel instance returned unhealthy status.\x1b[0m\n");
}

}  // namespace
}  // namespace vaxtel::cli

// dashboard, today and health in-process against the loopback server: the requests and
// their ranges from a fixed clock, the split between the streams, exit statuses, the order
// in which failures are reported, that the overviews' requests overlap, the ten top
// pages, escaped page paths and colour.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::string>;

// The stats reply used by most cases; the human lines in k_counters and the JSON in k_stats_json
// are built from these numbers.
const std::string k_stats = R"({"pageviews":120,"visitors":40,"visits":55,"bounces":12,"totaltime":3600})";
const std::string k_active = R"({"visitors":3})";
const std::string k_pages = R"([{"x":"/","y":9},{"x":"/pricing","y":4}])";

// The human counters: the active visitor count from k_active comes first, followed by the five
// stats values in reply order.
const std::string k_counters =
    "  Active Now: 3\n"
    "  Pageviews: 120\n"
    "  Visitors: 40\n"
    "  Visits: 55\n"
    "  Bounces: 12\n"
    "  Total Time: 3600\n";

// The "stats" member as pretty JSON prints it, keys sorted and comparison null because k_stats has
// none. It ends without a comma or line feed so each caller can add its own separator.
const std::string k_stats_json =
    "  \"stats\": {\n"
    "    \"bounces\": 12,\n"
    "    \"comparison\": null,\n"
    "    \"pageviews\": 120,\n"
    "    \"totaltime\": 3600,\n"
    "    \"visitors\": 40,\n"
    "    \"visits\": 55\n"
    "  }";

// 2024-03-05T15:20:30.123Z; midnight of that day is 1709596800000.
const auto k_now = std::chrono::system_clock::time_point(1709652030123ms);
// The last 24 hours ending at k_now: endAt is now in milliseconds, and startAt is 1709652030123 −
// 86400000 = 1709565630123.
const std::string k_last_24h = "startAt=1709565630123&endAt=1709652030123";

// A stats reply with a previous-period comparison; the JSON of today keeps it, while human output
// drops it.
const std::string k_stats_compared =
    R"({"pageviews":120,"visitors":40,"visits":55,"bounces":12,"totaltime":3600,)"
    R"("comparison":{"pageviews":100,"visitors":30,"visits":50,"bounces":10,"totaltime":3000}})";

// `n` pages "/p1".."/pn" with counts n..1.
std::string pages_json(int n) {
  // Example: n = 3 yields [{"x":"/p1","y":3},{"x":"/p2","y":2},{"x":"/p3","y":1}].
  std::string text = "[";
  for (int i = 1; i <= n; ++i) {
    if (i > 1) text += ",";
    text += R"({"x":"/p)" + std::to_string(i) + R"(","y":)" + std::to_string(n + 1 - i) + "}";
  }
  return text + "]";
}

class ConvenienceCommands : public FakeServerTest {
 protected:
  // Credentials come from the environment as an API key and a website, with no token, so only the
  // key header may be sent.
  Env env() const { return {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}, {"VAXTEL_WEBSITE", "w1"}}; }
  RunResult run(const std::vector<std::string>& args) { return run_in_process(args, RunOptions{.env = env()}); }
};

// A key is configured: it goes with every request, and no other credential does.
TEST_F(ConvenienceCommands, OverviewsAskForTheirRangesAndPrintInBothModes) {
  const std::string stats_route = "/api/websites/w1/stats?" + k_last_24h;
  // The pages request is the metrics route over the same range, with type=path.
  const std::string pages_route = "/api/websites/w1/metrics?" + k_last_24h + "&type=path";
  // The dashboard's requests, with the answers `stats` and `pages`.
  const auto dashboard = [&](std::string name, std::vector<std::string> args, std::string stats, std::string pages,
                             std::string want_out, std::string want_err) {
    // The stats request is the main route; active and pages are also_sent, and each must be asked
    // for and receives its own reply.
    return GroupCase{.name = std::move(name),
                     .args = std::move(args),
                     .route = stats_route,
                     .reply = std::move(stats),
                     .want_body = "",
                     .want_out = std::move(want_out),
                     .want_err = std::move(want_err),
                     .want_headers = {{"x-vaxtel-api-key", "k3y"}, {"Authorization", std::nullopt}},
                     .also_sent = {{.route = "/api/websites/w1/active?", .reply = k_active},
                                   {.route = pages_route, .reply = std::move(pages)}}};
  };
  // Today's requests: from midnight UTC to now, and no pages.
  const auto today = [&](std::string name, std::vector<std::string> args, std::string stats, std::string want_out,
                         std::string want_err) {
    // The range starts at midnight UTC of k_now: 1709652030123 − 1709596800000 = 55230123 ms,
    // which is 15:20:30.123.
    return GroupCase{.name = std::move(name),
                     .args = std::move(args),
                     .route = "/api/websites/w1/stats?startAt=1709596800000&endAt=1709652030123",
                     .reply = std::move(stats),
                     .want_body = "",
                     .want_out = std::move(want_out),
                     .want_err = std::move(want_err),
                     .want_headers = {{"x-vaxtel-api-key", "k3y"}, {"Authorization", std::nullopt}},
                     .also_sent = {{.route = "/api/websites/w1/active?", .reply = k_active}}};
  };
  // The expected pretty JSON for pages_json(11), indented to sit inside "topPages"; 12 − i equals
  // pages_json's n + 1 − i when n is 11.
  std::string eleven_pages;
  for (int i = 1; i <= 11; ++i) {
    eleven_pages +=
        "    {\n      \"x\": \"/p" + std::to_string(i) + "\",\n      \"y\": " + std::to_string(12 - i) + "\n    }";
    eleven_pages += i < 11 ? ",\n" : "\n";
  }
  // In human mode everything goes to standard error. The URL column is as wide as the longest
  // shown path, "/p10", and the Views cells are padded to the five letters of "Views". The escaped
  // path "/a\x1b[2Jb" is 10 characters long, so its rule has 10 dashes.
  const std::vector<GroupCase> cases = {
      dashboard("the ten top pages of twelve; a comparison is not shown", {"dashboard"}, k_stats_compared,
                pages_json(12), "",
                "Dashboard (last 24h)\n" + k_counters +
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
                    "  /p10  3    \n"),
      dashboard("JSON holds every page and a null comparison", {"dashboard", "--json"}, k_stats, pages_json(11),
                "{\n"
                "  \"active\": {\n"
                "    \"visitors\": 3\n"
                "  },\n" +
                    k_stats_json +
                    ",\n"
                    "  \"topPages\": [\n" +
                    eleven_pages +
                    "  ]\n"
                    "}\n",
                ""),
      dashboard("without pages", {"dashboard"}, k_stats, "[]", "",
                "Dashboard (last 24h)\n" + k_counters + "\nTop Pages\n  (no results)\n"),
      dashboard("without pages, JSON", {"--json", "dashboard"}, k_stats, "[]",
                "{\n  \"active\": {\n    \"visitors\": 3\n  },\n" + k_stats_json + ",\n  \"topPages\": []\n}\n", ""),
      dashboard("page paths from the server are escaped", {"dashboard"}, k_stats, R"([{"x":"/a\u001b[2Jb","y":1}])", "",
                "Dashboard (last 24h)\n" + k_counters +
                    "\n"
                    "Top Pages\n"
                    "  URL         Views\n"
                    "  ----------  -----\n"
                    "  /a\\x1b[2Jb  1    \n"),
      today("today: a comparison is not shown", {"today"}, k_stats_compared, "", "Today\n" + k_counters),
      today("today, JSON with the comparison", {"today", "--json"}, k_stats_compared,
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
            "}\n",
            ""),
      today("today, JSON without a comparison", {"--json", "today"}, k_stats,
            "{\n  \"active\": {\n    \"visitors\": 3\n  },\n" + k_stats_json + "\n}\n", ""),
  };
  // The fixed clock makes every range in the routes above deterministic.
  check_cases(server, {}, cases, RunOptions{.env = env(), .now = k_now});
}

TEST_F(ConvenienceCommands, DashboardTakesTheWebsiteFromTheConfigurationFile) {
  // Routes registered directly: each must carry the stored token as a Bearer header, and the site
  // comes from the file because no website variable is set.
  server.on("GET", "/api/websites/stored-site/stats").with_header("Authorization", "Bearer t0k").reply(200, k_stats);
  server.on("GET", "/api/websites/stored-site/active").with_header("Authorization", "Bearer t0k").reply(200, k_active);
  server.on("GET", "/api/websites/stored-site/metrics").with_header("Authorization", "Bearer t0k").reply(200, "[]");
  TestHome home;
  // The stored URL ends in a slash, yet the same /api routes must still match.
  write_file(home.config_home() / "vaxtel" / "config.toml",
             "url = \"" + server.url() + "/\"\ntoken = \"t0k\"\ndefault_website_id = \"stored-site\"\n");
  const RunResult r = run_in_process({"dashboard"}, RunOptions{.home = &home});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_TRUE(r.err.ends_with("Top Pages\n  (no results)\n")) << r;
}

TEST_F(ConvenienceCommands, OverviewsReportTheFirstFailureInFixedOrderAndPrintNothingElse) {
  // Replies as "status body" texts; today sends no pages request.
  const auto answer = [](std::string route, const std::string& reply) {
    // "401 " splits into status 401 and an empty body; the body begins at index 4, after the
    // space.
    return AlsoSent{.route = std::move(route), .status = std::stoi(reply.substr(0, 3)), .reply = reply.substr(4)};
  };
  const auto dashboard = [&](std::string name, const std::string& stats, const std::string& active,
                             const std::string& pages, std::string want) {
    const AlsoSent first = answer("/api/websites/w1/stats?" + k_last_24h, stats);
    return FailureCase{.name = "dashboard: " + name,
                       .args = {"dashboard"},
                       .route = first.route,
                       .status = first.status,
                       .reply = first.reply,
                       .want = std::move(want),
                       .also_sent = {answer("/api/websites/w1/active?", active),
                                     answer("/api/websites/w1/metrics?" + k_last_24h + "&type=path", pages)}};
  };
  const auto today = [&](std::string name, const std::string& stats, const std::string& active, std::string want) {
    const AlsoSent first = answer("/api/websites/w1/stats?startAt=1709596800000&endAt=1709652030123", stats);
    return FailureCase{.name = "today: " + name,
                       .args = {"today"},
                       .route = first.route,
                       .status = first.status,
                       .reply = first.reply,
                       .want = std::move(want),
                       .also_sent = {answer("/api/websites/w1/active?", active)}};
  };
  const std::string stats_ok = "200 " + k_stats;
  const std::string active_ok = "200 " + k_active;
  const std::string pages_ok = "200 " + k_pages;
  // The expected errors show a fixed precedence, stats, then active, then pages, whichever reply
  // fails first. A decode failure of a 200 reply ranks like a failed status. Both 401 and 403
  // yield "Not authenticated".
  const std::vector<FailureCase> cases = {
      dashboard("active fails, stats fails too", R"(500 {"message":"stats broke"})",
                R"(502 {"message":"active broke"})", pages_ok, "API error (500 Internal Server Error): stats broke"),
      dashboard("active fails alone", stats_ok, R"(502 {"message":"active broke"})", pages_ok,
                "API error (502 Bad Gateway): active broke"),
      dashboard("pages and active fail", stats_ok, "401 ", "500 x", "Not authenticated"),
      dashboard("pages fail alone", stats_ok, active_ok, R"(404 {"message":"pages broke"})",
                "API error (404 Not Found): pages broke"),
      dashboard("stats and pages fail", "401 ", active_ok, "500 x", "Not authenticated"),
      dashboard("active and pages fail, active undecodable", stats_ok, "200 {}", "500 x",
                "missing field `visitors` at line 1 column 2"),
      dashboard("all fail", "502 gateway", "500 a", "500 b", "API error (502 Bad Gateway): gateway"),
      today("both fail", R"(403 {"message":"stats broke"})", R"(500 {"message":"active broke"})", "Not authenticated"),
      today("both fail, stats undecodable", "200 []", "403 ",
            "invalid length 0, expected struct WebsiteStats with 6 elements at line 1 column 2"),
      today("active fails", stats_ok, R"(500 {"message":"active broke"})",
            "API error (500 Internal Server Error): active broke"),
      today("active fails with an empty body", stats_ok, "503 ", "API error (503 Service Unavailable): "),
  };
  check_failures(server, {}, cases, RunOptions{.env = env(), .now = k_now});
}

TEST_F(ConvenienceCommands, OverviewRequestsOverlap) {
  for (const std::string command : {"dashboard", "today"}) {
    SCOPED_TRACE(command);
    // Requests from the earlier loop pass stay in the log, so the count before this run marks
    // where this run's requests start.
    const std::size_t before = server.requests().size();
    // Every reply is held back for 400 ms; a client that waited for one answer before sending the
    // next request would deliver that request only after an earlier one had completed.
    server.on("GET", "/api/websites/w1/stats").delay(400ms).reply(200, k_stats);
    server.on("GET", "/api/websites/w1/active").delay(400ms).reply(200, k_active);
    if (command == "dashboard") server.on("GET", "/api/websites/w1/metrics").delay(400ms).reply(200, k_pages);
    const RunResult r = run({command, "--json"});
    EXPECT_EQ(r.exit_code, 0) << r;
    auto log = server.requests();
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(before));
    // Three requests for dashboard, two for today, and nothing more.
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

TEST_F(ConvenienceCommands, HealthSucceedsOnlyWhenTheServerSaysOk) {
  // A key is configured, and must still not be sent.
  const auto asked = [](std::string name, std::vector<std::string> args, int status, std::string reply, int want_exit,
                        std::string want_out, std::string want_err) {
    // The heartbeat route, with both credential headers required to be absent even though a key is
    // configured.
    return GroupCase{.name = std::move(name),
                     .args = std::move(args),
                     .route = "/api/heartbeat?",
                     .status = status,
                     .reply = std::move(reply),
                     .want_out = std::move(want_out),
                     .want_err = std::move(want_err),
                     .want_exit = want_exit,
                     .want_headers = {{"x-vaxtel-api-key", std::nullopt}, {"Authorization", std::nullopt}}};
  };
  // JSON output keeps only "ok" and drops "db". An ok of false exits 1 and prints its line once.
  // Replies that are not a health document fail with the decoder's message.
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

  // On a terminal the line is green, or red.
  check_cases(server, {},
              {
                  asked("healthy, in colour", {"health"}, 200, R"({"ok":true})", 0, "",
                        "\x1b[32mVaxtel instance is healthy.\x1b[0m\n"),
                  asked("unhealthy, in colour", {"health"}, 200, R"({"ok":false})", 1, "",
                        "\x1b[31mVaxtel instance returned unhealthy status.\x1b[0m\n"),
              },
              RunOptions{.env = env(), .stdout_tty = true});
}

TEST_F(ConvenienceCommands, HealthWithoutAServerThereIsAFailure) {
  // Nothing listens on this port, so the request itself fails.
  ClosedPort closed;
  const RunResult r =
      run_in_process({"health"}, RunOptions{.env = {{"VAXTEL_URL", closed.url()}, {"VAXTEL_TOKEN", "t"}}});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.out, "");
  // The failure names the full heartbeat URL. The later check shows that neither healthy line is
  // printed.
  EXPECT_TRUE(r.err.starts_with("request to " + closed.url() + "/api/heartbeat failed: ")) << r;
  EXPECT_EQ(r.err.find("healthy"), std::string::npos) << r;
}

TEST_F(ConvenienceCommands, HealthNeedsACredentialAlthoughItSendsNone) {
  // No token and no key are given: health stops with the login help before sending anything, as
  // the empty request log shows.
  const RunResult r = run_in_process({"health"}, RunOptions{.env = {{"VAXTEL_URL", server.url()}}});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_TRUE(r.err.starts_with("Not authenticated.\n\nFor agents / scripts (preferred):\n")) << r;
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vaxtel::test

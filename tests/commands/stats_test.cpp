// The stats subcommands in-process (parse, dispatch, print) against the loopback server: the query
// pairs each sends, headings, tables and the change suffix (colour off and on), --json
// documents, failures and the usage errors of --limit; the change's rounding, the metric
// aliases, and ranges and answer shapes with a fixed clock.
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/commands/stats.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

// Cases and run options name only what they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

// -s 2024-01-01 -e 2024-01-31.
const std::vector<std::string> k_january = {"-s", "2024-01-01", "-e", "2024-01-31"};
const std::string k_january_pairs = "startAt=1704067200000&endAt=1706659200000";

const std::string k_stats_with_comparison =
    R"({"totaltime":7,"comparison":{"visits":5,"totaltime":0,"pageviews":100,"visitors":10,"bounces":1000},)"
    R"("pageviews":120,"visitors":0,"visits":5,"bounces":999})";

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct Case {
  std::string name;
  std::vector<std::string> args;  // after "stats"
  std::string route;              // path and exact query
  std::string reply;
  std::string want_err;
  std::string want_out;
};

class StatsCommands : public FakeServerTest {
 protected:
  // vaxtel with the server, an API key and the website `website`, then "stats" and `args`.
  RunResult stats(const std::vector<std::string>& args, RunOptions opts = {}, const std::string& website = "w1") {
    std::vector<std::string> argv = {"--url", server.url(), "--api-key", "k3y", "-w", website, "stats"};
    return run_in_process(with(argv, args), opts);
  }

  // Runs each case, `extra` after its own arguments, against its own route with the key;
  // exit status 0.
  void check(const std::vector<Case>& cases, const std::vector<std::string>& extra = {}) {
    std::vector<GroupCase> group;
    for (const auto& c : cases) {
      group.push_back({.name = c.name, .args = with(c.args, extra), .route = c.route, .reply = c.reply,
                       .want_out = c.want_out, .want_err = c.want_err,
                       .want_headers = {{"x-vaxtel-api-key", "k3y"}}});
    }
    check_cases(server, {"--url", server.url(), "--api-key", "k3y", "-w", "w1", "stats"}, group);
  }
};

TEST_F(StatsCommands, EachSubcommandSendsItsPairsAndPrintsItsAnswer) {
  const std::vector<Case> cases = {
      {"summary with every filter, in the fixed order",
       with({"summary", "--title", "T", "--city", "Köln", "--region", "NW", "--country", "DE", "--browser", "firefox",
             "--os", "Linux", "--referrer", "r.example", "--url", "/pricing?a=1", "--compare"},
            k_january),
       "/api/websites/w1/stats?" + k_january_pairs +
           "&compare=prev&url=%2Fpricing%3Fa%3D1&referrer=r.example&os=Linux&browser=firefox&country=DE&region=NW"
           "&city=K%C3%B6ln&title=T",
       k_stats_with_comparison,
       "Summary\n"
       "  Pageviews: 120 (+20%) \n"
       "  Visitors: 0 (-100%) \n"
       "  Visits: 5 (0%) \n"
       "  Bounces: 999 (-0%) \n"
       "  Total Time: 7\n",
       ""},
      {"summary without a comparison", with({"summary"}, k_january), "/api/websites/w1/stats?" + k_january_pairs,
       R"({"pageviews":1,"visitors":2,"visits":3,"bounces":4,"totaltime":5})",
       "Summary\n  Pageviews: 1\n  Visitors: 2\n  Visits: 3\n  Bounces: 4\n  Total Time: 5\n", ""},
      {"active", {"active"}, "/api/websites/w1/active?", R"({"visitors":3})", "Active Visitors\n  Count: 3\n", ""},
      {"pageviews", with({"pageviews", "--referrer", "r", "--url", "/p", "--tz", "Europe/Berlin", "--unit", "hour"},
                         k_january),
       "/api/websites/w1/pageviews?" + k_january_pairs + "&unit=hour&timezone=Europe%2FBerlin&url=%2Fp&referrer=r",
       R"({"pageviews":[{"x":"2024-01-01 00:00","y":10},{"x":"2024-01-01 01:00","y":2}],)"
       R"("sessions":[{"x":"2024-01-01 00:00","y":4}]})",
       "Pageviews\n"
       "  Date              Pageviews  Sessions\n"
       "  ----------------  ---------  --------\n"
       "  2024-01-01 00:00  10         4       \n",
       ""},
      {"pageviews with the default unit", with({"pageviews"}, k_january),
       "/api/websites/w1/pageviews?" + k_january_pairs + "&unit=day", R"({"pageviews":[],"sessions":[]})",
       "Pageviews\n  (no results)\n", ""},
      {"metrics maps url and keeps the typed name",
       with({"metrics", "--limit=-1", "--country", "DE", "-t", "url", "--referrer", "x", "--url", "/"}, k_january),
       "/api/websites/w1/metrics?" + k_january_pairs + "&type=path&url=%2F&referrer=x&country=DE&limit=-1",
       R"([{"x":"/","y":12},{"x":"/blog","y":3}])",
       "Metrics (url)\n"
       "  url    Count\n"
       "  -----  -----\n"
       "  /      12   \n"
       "  /blog  3    \n",
       ""},
      {"metrics with an upper-case type and limit 0", with({"metrics", "-t", "URL", "--limit", "0"}, k_january),
       "/api/websites/w1/metrics?" + k_january_pairs + "&type=URL&limit=0", "[]",
       "Metrics (URL)\n  (no results)\n", ""},
      {"breakdown", with({"breakdown", "-t", "host", "--limit", "5"}, k_january),
       "/api/websites/w1/metrics/expanded?" + k_january_pairs + "&type=hostname&limit=5",
       R"([{"name":"a.com","visitors":3,"visits":4,"pageviews":9},"odd"])",
       "Breakdown (host)\n"
       "  host   Visitors  Visits  Pageviews  Bounces\n"
       "  -----  --------  ------  ---------  -------\n"
       "  a.com  3         4       9          -      \n"
       "  -      -         -       -          -      \n",
       ""},
      {"values", with({"values", "-t", "pages"}, k_january),
       "/api/websites/w1/values?" + k_january_pairs + "&type=path", R"(["Chrome",{"value":"Firefox"},{"value":3},4])",
       "Values (pages)\n  Value  \n  -------\n  Chrome \n  Firefox\n  -      \n  -      \n", ""},
      {"range", {"range"}, "/api/websites/w1/daterange?",
       R"({"mindate":"2023-01-01T00:00:00Z","maxdate":"2024-01-01T00:00:00Z","note":null})",
       "Date Range\n  maxdate: 2024-01-01T00:00:00Z\n  mindate: 2023-01-01T00:00:00Z\n", ""},
      {"realtime", {"realtime"}, "/api/realtime/w1?", R"({"visitors":[{"id":1}],"totals":{"views":2},"x":null})",
       "Realtime\n  totals: {\"views\":2}\n  visitors: [{\"id\":1}]\n", ""},
  };
  check(cases);
}

TEST_F(StatsCommands, APeriodWinsOverStartAndEndsAtTheCurrentSecond) {
  server.on("GET", "/api/websites/w1/stats")
      .reply(200, R"({"pageviews":1,"visitors":1,"visits":1,"bounces":1,"totaltime":1})");
  const RunResult r = stats({"summary", "--period", "2024-02-01T00:00:00Z", "-s", "junk"});
  EXPECT_EQ(r.exit_code, 0) << r;
  const auto log = server.requests();
  ASSERT_FALSE(log.empty());
  const auto& pairs = log.back().query_pairs;
  ASSERT_EQ(pairs.size(), 2u) << log.back().describe();
  EXPECT_EQ(pairs[0], (QueryPair{"startAt", "1706745600000"}));
  EXPECT_EQ(pairs[1].name, "endAt");
  EXPECT_TRUE(pairs[1].value.ends_with("000")) << pairs[1].value;
}

TEST_F(StatsCommands, JsonPrintsOnlyTheDocument) {
  const std::vector<Case> cases = {
      {"summary in declaration order", with({"summary"}, k_january), "/api/websites/w1/stats?" + k_january_pairs,
       k_stats_with_comparison, "",
       "{\n"
       "  \"pageviews\": 120,\n"
       "  \"visitors\": 0,\n"
       "  \"visits\": 5,\n"
       "  \"bounces\": 999,\n"
       "  \"totaltime\": 7,\n"
       "  \"comparison\": {\n"
       "    \"pageviews\": 100,\n"
       "    \"visitors\": 10,\n"
       "    \"visits\": 5,\n"
       "    \"bounces\": 1000,\n"
       "    \"totaltime\": 0\n"
       "  }\n"
       "}\n"},
      {"summary without a comparison", with({"summary"}, k_january), "/api/websites/w1/stats?" + k_january_pairs,
       R"({"visits":3,"pageviews":1,"visitors":2,"bounces":4,"totaltime":5,"extra":true})", "",
       "{\n  \"pageviews\": 1,\n  \"visitors\": 2,\n  \"visits\": 3,\n  \"bounces\": 4,\n  \"totaltime\": 5,\n"
       "  \"comparison\": null\n}\n"},
      {"active", {"active"}, "/api/websites/w1/active?", R"({"visitors":3,"other":1})", "",
       "{\n  \"visitors\": 3\n}\n"},
      {"pageviews", with({"pageviews"}, k_january), "/api/websites/w1/pageviews?" + k_january_pairs + "&unit=day",
       R"({"sessions":[{"y":1,"x":"b"}],"pageviews":[]})", "",
       "{\n  \"pageviews\": [],\n  \"sessions\": [\n    {\n      \"x\": \"b\",\n      \"y\": 1\n    }\n  ]\n}\n"},
      {"metrics", with({"metrics", "-t", "os"}, k_january),
       "/api/websites/w1/metrics?" + k_january_pairs + "&type=os", R"([{"y":2,"x":"Linux"}])", "",
       "[\n  {\n    \"x\": \"Linux\",\n    \"y\": 2\n  }\n]\n"},
      {"breakdown with sorted keys", with({"breakdown", "-t", "os"}, k_january),
       "/api/websites/w1/metrics/expanded?" + k_january_pairs + "&type=os", R"([{"visitors":1,"name":"Linux"}])",
       "", "[\n  {\n    \"name\": \"Linux\",\n    \"visitors\": 1\n  }\n]\n"},
      {"values", with({"values", "-t", "os"}, k_january), "/api/websites/w1/values?" + k_january_pairs + "&type=os",
       R"("odd")", "", "\"odd\"\n"},
      {"range", {"range"}, "/api/websites/w1/daterange?", R"({"mindate":null})", "",
       "{\n  \"mindate\": null\n}\n"},
      {"realtime", {"realtime"}, "/api/realtime/w1?", "[]", "", "[]\n"},
  };
  check(cases, {"--json"});
}

TEST_F(StatsCommands, ColourOnATerminal) {
  server.on("GET", "/api/websites/w1/stats?" + k_january_pairs).reply(200, k_stats_with_comparison);
  server.on("GET", "/api/websites/w1/metrics?" + k_january_pairs + "&type=path").reply(200, R"([{"x":"/","y":1}])");
  const RunResult summary = stats(with({"summary"}, k_january), RunOptions{.stdout_tty = true});
  EXPECT_EQ(summary.exit_code, 0) << summary;
  EXPECT_EQ(summary.err,
            "\x1b[1;4mSummary\x1b[0m\n"
            "  \x1b[1mPageviews\x1b[0m: 120 (\x1b[32m+20%\x1b[0m) \n"
            "  \x1b[1mVisitors\x1b[0m: 0 (\x1b[31m-100%\x1b[0m) \n"
            "  \x1b[1mVisits\x1b[0m: 5 (0%) \n"
            "  \x1b[1mBounces\x1b[0m: 999 (\x1b[31m-0%\x1b[0m) \n"
            "  \x1b[1mTotal Time\x1b[0m: 7\n");
  EXPECT_EQ(summary.out, "");

  // NO_COLOR turns it off again, terminal or not.
  const RunResult plain =
      stats(with({"metrics", "-t", "url"}, k_january), RunOptions{.env = {{"NO_COLOR", "1"}}, .stdout_tty = true});
  EXPECT_EQ(plain.exit_code, 0) << plain;
  EXPECT_EQ(plain.err, "Metrics (url)\n  url  Count\n  ---  -----\n  /    1    \n");
}

TEST_F(StatsCommands, FailuresEndWithTheReportAndStatusOne) {
  const std::vector<FailureCase> cases = {
      {.name = "401", .args = {"active"}, .route = "/api/websites/w1/active", .status = 401,
       .reply = R"({"message":"expired"})", .want = "Not authenticated"},
      {.name = "403", .args = {"range"}, .route = "/api/websites/w1/daterange", .status = 403,
       .want = "Not authenticated"},
      {.name = "404 with a message", .args = {"realtime"}, .route = "/api/realtime/w1", .status = 404,
       .reply = R"({"message":"Website not found"})", .want = "API error (404 Not Found): Website not found"},
      {.name = "500 with a plain body", .args = with({"values", "-t", "os"}, k_january),
       .route = "/api/websites/w1/values", .status = 500, .reply = "boom",
       .want = "API error (500 Internal Server Error): boom"},
      {.name = "bad JSON", .args = with({"summary"}, k_january), .route = "/api/websites/w1/stats", .reply = "{",
       .want = "EOF while parsing an object at line 1 column 1"},
      {.name = "valid JSON of the wrong shape", .args = with({"metrics", "-t", "os"}, k_january),
       .route = "/api/websites/w1/metrics", .reply = R"({"x":"/"})",
       .want = "invalid type: map, expected a sequence at line 1 column 0"},
      {.name = "pageviews without sessions", .args = with({"pageviews"}, k_january),
       .route = "/api/websites/w1/pageviews", .reply = R"({"pageviews":[]})",
       .want = "missing field `sessions` at line 1 column 16"},
      {.name = "bad date", .args = {"summary", "-s", "soon"}, .want = "Cannot parse date: soon"},
      {.name = "a start with slashes", .args = {"summary", "-s", "2024/01/01"},
       .want = "Cannot parse date: 2024/01/01"},
      {.name = "a word ending in y", .args = {"summary", "-s", "Friday"}, .want = "Invalid relative date: Friday"},
      {.name = "a period with a fraction", .args = {"metrics", "-t", "path", "--period", "1.5d"},
       .want = "Invalid relative date: 1.5d"},
      {.name = "an end that is no day", .args = {"values", "-t", "os", "-s", "2024-01-01", "-e", "2024-02-30"},
       .want = "Cannot parse date: 2024-02-30"},
      {.name = "a date beyond year 9999", .args = {"pageviews", "--start=-8000y"},
       .want = "Cannot parse generated ISO date: input contains invalid characters"},
  };
  check_failures(server, {"--url", server.url(), "--api-key", "k3y", "-w", "w1", "stats"}, cases);
}

TEST_F(StatsCommands, ANegativeLimitNeedsTheEqualsForm) {
  const RunResult separate = stats(with({"metrics", "-t", "path", "--limit", "-1"}, k_january));
  EXPECT_EQ(separate.exit_code, 2) << separate;
  EXPECT_EQ(separate.out, "");
  EXPECT_FALSE(separate.err.empty());
  const RunResult no_period = stats({"values", "-t", "os", "--period", "7d"});
  EXPECT_EQ(no_period.exit_code, 2) << no_period;
  const RunResult not_a_number = stats({"breakdown", "-t", "os", "--limit", "5x"});
  EXPECT_EQ(not_a_number.exit_code, 2) << not_a_number;
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t k_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t k_min = std::numeric_limits<std::int64_t>::min();

TEST(StatChange, PercentRoundsHalfToEvenAndFollowsTheDifference) {
  struct Case {
    std::int64_t value;
    std::optional<std::int64_t> previous;
    std::optional<StatChange> want;
  };
  using D = ChangeDirection;
  const std::vector<Case> cases = {
      {7, std::nullopt, std::nullopt},
      {7, 0, std::nullopt},
      {0, 0, std::nullopt},
      {120, 100, StatChange{"+20%", D::Up}},
      {0, 10, StatChange{"-100%", D::Down}},
      {50, 50, StatChange{"0%", D::Flat}},
      {30, 10, StatChange{"+200%", D::Up}},
      // Exact halves go to the even neighbour.
      {201, 200, StatChange{"+0%", D::Up}},
      {9, 8, StatChange{"+12%", D::Up}},
      {11, 8, StatChange{"+38%", D::Up}},
      {7, 8, StatChange{"-12%", D::Down}},
      {5, 8, StatChange{"-38%", D::Down}},
      {203, 200, StatChange{"+2%", D::Up}},
      // A change too small to show keeps its sign and colour.
      {1001, 1000, StatChange{"+0%", D::Up}},
      {999, 1000, StatChange{"-0%", D::Down}},
      {k_max - 1, k_max, StatChange{"-0%", D::Down}},
      // Differences past the 64-bit range.
      {k_min, 1, StatChange{"-922337203685477580800%", D::Down}},
      {k_max, 1, StatChange{"+922337203685477580800%", D::Up}},
      {k_min, k_max, StatChange{"-200%", D::Down}},
      {k_max, k_min, StatChange{"+-200%", D::Up}},
      {k_min, k_min, StatChange{"0%", D::Flat}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " against " +
                 (c.previous ? std::to_string(*c.previous) : std::string("nothing")));
    EXPECT_EQ(stat_change(c.value, c.previous), c.want);
  }
}

TEST(StatChange, LineCarriesTheSuffixInItsColour) {
  struct Case {
    std::string name;
    std::int64_t value;
    std::optional<std::int64_t> previous;
    std::string want_plain;
    std::string want_colour;
  };
  const std::vector<Case> cases = {
      {"no previous", 7, std::nullopt, "  Pageviews: 7\n", "  \x1b[1mPageviews\x1b[0m: 7\n"},
      {"previous 0", 7, 0, "  Pageviews: 7\n", "  \x1b[1mPageviews\x1b[0m: 7\n"},
      {"rise", 120, 100, "  Pageviews: 120 (+20%) \n", "  \x1b[1mPageviews\x1b[0m: 120 (\x1b[32m+20%\x1b[0m) \n"},
      {"fall", 0, 10, "  Pageviews: 0 (-100%) \n", "  \x1b[1mPageviews\x1b[0m: 0 (\x1b[31m-100%\x1b[0m) \n"},
      {"fall to -0", 999, 1000, "  Pageviews: 999 (-0%) \n",
       "  \x1b[1mPageviews\x1b[0m: 999 (\x1b[31m-0%\x1b[0m) \n"},
      {"same", 5, 5, "  Pageviews: 5 (0%) \n", "  \x1b[1mPageviews\x1b[0m: 5 (0%) \n"},
      {"negative value", -3, std::nullopt, "  Pageviews: -3\n", "  \x1b[1mPageviews\x1b[0m: -3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_stat_with_change("Pageviews", c.value, c.previous, Style(Colour::Off)), c.want_plain);
    EXPECT_EQ(render_stat_with_change("Pageviews", c.value, c.previous, Style(Colour::On)), c.want_colour);
  }
}

TEST(NormalizeMetricType, MapsTheFiveAliasesExactly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"url", "path"},      {"page", "path"},    {"pages", "path"},   {"host", "hostname"},
      {"referer", "referrer"}, {"path", "path"}, {"referrer", "referrer"}, {"URL", "URL"},
      {"Host", "Host"},     {" url", " url"},    {"url ", "url "},    {"", ""},
      {"browser", "browser"},  {"hosts", "hosts"},
  };
  for (const auto& [given, want] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(normalize_metric_type(given), want);
  }
}

// 2024-03-10T15:20:30.123Z.
const auto k_now = std::chrono::system_clock::time_point(1710084030123ms);

class StatsCommandTest : public test::FakeServerTest {
 protected:
  Result<void, CliError> run(const StatsCommand& command, OutputMode mode = OutputMode::Human,
                             Colour colour = Colour::Off, std::string_view website = "w1") {
    out.str("");
    err.str("");
    Output output(out, err, Style(colour), mode);
    return testing::run_command(command, output,
                                {.client = client, .website = std::string(website), .now = [] { return k_now; }});
  }

  api::ApiClient client = api::new_client_with_token(server.url(), "t0k");
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(StatsCommandTest, RangesComeFromTheClockAndPeriodsWin) {
  struct Case {
    std::string name;
    StatsCommand command;
    std::string route;  // with the exact query
    std::string reply;
  };
  const std::string stats = R"({"pageviews":1,"visitors":1,"visits":1,"bounces":0,"totaltime":5})";
  const std::string last_24h = "startAt=1709997630123&endAt=1710084030123";
  // 7d is midnight seven days back; a period ends at the current whole second.
  const std::string last_7d = "startAt=1709424000000&endAt=1710084030000";
  const std::vector<Case> cases = {
      {"summary without dates", StatsSummary{}, "/api/websites/w1/stats?" + last_24h, stats},
      {"summary, period beats a bad start",
       StatsSummary{.start = "not a date", .period = "7d"}, "/api/websites/w1/stats?" + last_7d, stats},
      {"summary, an end alone is ignored", StatsSummary{.end = "2020-01-01"}, "/api/websites/w1/stats?" + last_24h,
       stats},
      {"summary, start without an end runs to now", StatsSummary{.start = "today"},
       "/api/websites/w1/stats?startAt=1710028800000&endAt=1710084030123", stats},
      {"pageviews", StatsPageviews{.period = "7D", .unit = "day"},
       "/api/websites/w1/pageviews?" + last_7d + "&unit=day", R"({"pageviews":[],"sessions":[]})"},
      {"metrics", StatsMetrics{.metric_type = "url"}, "/api/websites/w1/metrics?" + last_24h + "&type=path", "[]"},
      {"breakdown", StatsBreakdown{.breakdown_type = "host", .period = "yesterday"},
       "/api/websites/w1/metrics/expanded?startAt=1709942400000&endAt=1710084030000&type=hostname", "[]"},
      {"values", StatsValues{.metric_type = "referer"}, "/api/websites/w1/values?" + last_24h + "&type=referrer",
       "[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", c.route).reply(200, c.reply);
    auto got = run(c.command);
    EXPECT_TRUE(got) << cli_error_to_string(got.error());
  }
}

TEST_F(StatsCommandTest, PrintsEachAnswerShape) {
  struct Case {
    std::string name;
    StatsCommand command;
    std::string path;
    std::string reply;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"pageviews pair points by position", StatsPageviews{.unit = "day"}, "/api/websites/w1/pageviews",
       R"({"pageviews":[{"x":"2024-01-01","y":10},{"x":"2024-01-02","y":2},{"x":"2024-01-03","y":3}],)"
       R"("sessions":[{"x":"2024-01-01","y":4},{"x":"2024-01-02","y":1}]})",
       "Pageviews\n"
       "  Date        Pageviews  Sessions\n"
       "  ----------  ---------  --------\n"
       "  2024-01-01  10         4       \n"
       "  2024-01-02  2          1       \n"},
      {"breakdown cells", StatsBreakdown{.breakdown_type = "host"}, "/api/websites/w1/metrics/expanded",
       R"([{"name":"a.com","visitors":3,"visits":4.5,"pageviews":"9","bounces":null},7,)"
       R"({"name":{"z":1,"a":[1,2]},"visitors":true}])",
       "Breakdown (host)\n"
       "  host               Visitors  Visits  Pageviews  Bounces\n"
       "  -----------------  --------  ------  ---------  -------\n"
       "  a.com              3         4.5     9          -      \n"
       "  -                  -         -       -          -      \n"
       "  {\"a\":[1,2],\"z\":1}  true      -       -          -      \n"},
      {"breakdown object", StatsBreakdown{.breakdown_type = "os"}, "/api/websites/w1/metrics/expanded",
       R"({"b":2,"a":"x","n":null})", "Breakdown (os)\n  a: x\n  b: 2\n"},
      {"breakdown scalar", StatsBreakdown{.breakdown_type = "os"}, "/api/websites/w1/metrics/expanded", "3",
       "Breakdown (os)\n"},
      {"values cells", StatsValues{.metric_type = "browser"}, "/api/websites/w1/values",
       R"(["Chrome",{"value":"Firefox"},{"value":3},4,null,{"name":"Edge"}])",
       "Values (browser)\n"
       "  Value  \n"
       "  -------\n"
       "  Chrome \n"
       "  Firefox\n"
       "  -      \n"
       "  -      \n"
       "  -      \n"
       "  -      \n"},
      {"values object", StatsValues{.metric_type = "browser"}, "/api/websites/w1/values", R"({"total":2})",
       "Values (browser)\n  total: 2\n"},
      {"range skips nulls", StatsRange{}, "/api/websites/w1/daterange",
       R"({"mindate":"2024-01-01T00:00:00Z","maxdate":null,"count":3})",
       "Date Range\n  count: 3\n  mindate: 2024-01-01T00:00:00Z\n"},
      {"realtime array prints only its heading", StatsRealtime{}, "/api/realtime/w1", "[1,2]", "Realtime\n"},
      {"control characters are escaped", StatsMetrics{.metric_type = "path\x1b[2J"}, "/api/websites/w1/metrics",
       R"([{"x":"/a\u001b[31m\nb","y":1}])",
       "Metrics (path\\x1b[2J)\n"
       "  path\\x1b[2J    Count\n"
       "  -------------  -----\n"
       "  /a\\x1b[31m\\nb  1    \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", c.path).reply(200, c.reply);
    auto got = run(c.command);
    ASSERT_TRUE(got) << cli_error_to_string(got.error());
    EXPECT_EQ(err.str(), c.want_err);
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(StatsCommandTest, SummaryFollowsTheAnswerNotTheFlag) {
  const std::string range = "startAt=1709997630123&endAt=1710084030123";
  server.on("GET", "/api/websites/w1/stats?" + range)
      .reply(200, R"({"pageviews":120,"visitors":0,"visits":5,"bounces":999,"totaltime":7,)"
                  R"("comparison":{"pageviews":100,"visitors":10,"visits":5,"bounces":1000,"totaltime":0}})");
  server.on("GET", "/api/websites/w1/stats?" + range + "&compare=prev")
      .reply(200, R"({"pageviews":120,"visitors":0,"visits":5,"bounces":999,"totaltime":7,"comparison":null})");

  auto unasked = run(StatsSummary{}, OutputMode::Human, Colour::On);
  ASSERT_TRUE(unasked) << cli_error_to_string(unasked.error());
  EXPECT_EQ(err.str(),
            "\x1b[1;4mSummary\x1b[0m\n"
            "  \x1b[1mPageviews\x1b[0m: 120 (\x1b[32m+20%\x1b[0m) \n"
            "  \x1b[1mVisitors\x1b[0m: 0 (\x1b[31m-100%\x1b[0m) \n"
            "  \x1b[1mVisits\x1b[0m: 5 (0%) \n"
            "  \x1b[1mBounces\x1b[0m: 999 (\x1b[31m-0%\x1b[0m) \n"
            "  \x1b[1mTotal Time\x1b[0m: 7\n");

  auto asked = run(StatsSummary{.compare = true});
  ASSERT_TRUE(asked) << cli_error_to_string(asked.error());
  EXPECT_EQ(err.str(),
            "Summary\n"
            "  Pageviews: 120\n"
            "  Visitors: 0\n"
            "  Visits: 5\n"
            "  Bounces: 999\n"
            "  Total Time: 7\n");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace vaxtel::cli

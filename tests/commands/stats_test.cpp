// The stats subcommands in-process (parse, dispatch, print) against the loopback server: the query
// pairs each sends, headings, tables and the change suffix (colour off and on), --json
// documents, failures and the usage errors of --limit.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

class StatsE2e : public FakeServerTest {
 protected:
  // vaxtel with the server, an API key and the website `website`, then "stats" and `args`.
  RunResult stats(const std::vector<std::string>& args, RunOptions opts = {}, const std::string& website = "w1") {
    std::vector<std::string> argv = {"--url", server.url(), "--api-key", "k3y", "-w", website, "stats"};
    return run_in_process(with(argv, args), opts);
  }

  // Runs each case against its own route and compares both streams; exit status 0.
  void check(const std::vector<Case>& cases, const std::vector<std::string>& extra = {}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      server.on("GET", c.route).with_header("x-vaxtel-api-key", "k3y").reply(200, c.reply);
      const RunResult r = stats(with(c.args, extra));
      EXPECT_EQ(r.exit_code, 0) << r;
      EXPECT_EQ(r.err, c.want_err);
      EXPECT_EQ(r.out, c.want_out);
    }
  }
};

TEST_F(StatsE2e, EachSubcommandSendsItsPairsAndPrintsItsAnswer) {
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

TEST_F(StatsE2e, APeriodWinsOverStartAndEndsAtTheCurrentSecond) {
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

TEST_F(StatsE2e, JsonPrintsOnlyTheDocument) {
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

TEST_F(StatsE2e, ColourOnATerminal) {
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

TEST_F(StatsE2e, FailuresEndWithTheReportAndStatusOne) {
  struct Failure {
    std::string name;
    std::vector<std::string> args;
    std::string website;
    std::string path;  // empty: nothing may be sent
    int status;
    std::string reply;
    std::string want;
  };
  const std::vector<Failure> cases = {
      {"401", {"active"}, "w1", "/api/websites/w1/active", 401, R"({"message":"expired"})", "Not authenticated"},
      {"403", {"range"}, "w1", "/api/websites/w1/daterange", 403, "", "Not authenticated"},
      {"404 with a message", {"realtime"}, "w1", "/api/realtime/w1", 404, R"({"message":"Website not found"})",
       "API error (404 Not Found): Website not found"},
      {"500 with a plain body", with({"values", "-t", "os"}, k_january), "w1", "/api/websites/w1/values", 500,
       "boom", "API error (500 Internal Server Error): boom"},
      {"bad JSON", with({"summary"}, k_january), "w1", "/api/websites/w1/stats", 200, "{",
       "EOF while parsing an object at line 1 column 1"},
      {"valid JSON of the wrong shape", with({"metrics", "-t", "os"}, k_january), "w1", "/api/websites/w1/metrics",
       200, R"({"x":"/"})", "invalid type: map, expected a sequence at line 1 column 0"},
      {"pageviews without sessions", with({"pageviews"}, k_january), "w1", "/api/websites/w1/pageviews", 200,
       R"({"pageviews":[]})", "missing field `sessions` at line 1 column 16"},
      {"dot website", {"active"}, ".", "", 0, "", "Invalid id: \".\""},
      {"dot-dot website", with({"summary"}, k_january), "..", "", 0, "", "Invalid id: \"..\""},
      {"bad date", {"summary", "-s", "soon"}, "w1", "", 0, "", "Cannot parse date: soon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t sent_before = server.requests().size();
    if (!c.path.empty()) server.on("GET", c.path).reply(c.status, c.reply).times(2);
    const RunResult human = stats(c.args, {}, c.website);
    EXPECT_EQ(human.exit_code, 1) << human;
    EXPECT_EQ(human.err, c.want + "\n");
    EXPECT_EQ(human.out, "");
    const RunResult json = stats(with(c.args, {"--json"}), {}, c.website);
    EXPECT_EQ(json.exit_code, 1) << json;
    EXPECT_EQ(json.err, "");
    const nlohmann::json report = {{"error", c.want}};
    EXPECT_EQ(json.out, report.dump() + "\n");
    if (c.path.empty()) {
      EXPECT_EQ(server.requests().size(), sent_before) << "a request was sent";
    }
  }
}

TEST_F(StatsE2e, ANegativeLimitNeedsTheEqualsForm) {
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

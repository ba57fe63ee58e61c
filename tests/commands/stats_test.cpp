// The stats subcommands in-process (parse, dispatch, print) against the loopback server: the query
// pairs each sends, ranges from a fixed clock, headings, tables of each answer shape and
// the change suffix (colour off and on), --json documents, failures and the usage errors
// of --limit; the change's rounding and the metric aliases.
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/commands/stats.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

// -s 2024-01-01 -e 2024-01-31.
const std::vector<std::string> k_january = {"-s", "2024-01-01", "-e", "2024-01-31"};
// Epoch milliseconds of 2024-01-01T00:00:00Z and 2024-01-31T00:00:00Z. 1704067200 plus 30 days of
// 86400 seconds gives 1706659200, so the -e date is sent as the midnight that begins it, not the
// end of that day.
const std::string k_january_pairs = "startAt=1704067200000&endAt=1706659200000";

// Members out of declaration order, with a previous-period comparison. Against it the current
// values give +20% (120 vs 100), -100% (0 vs 10), 0% (5 vs 5) and -0% (999 vs 1000). totaltime, 7
// against 0, gets no suffix, because a previous 0 yields no change.
const std::string k_stats_with_comparison =
    R"({"totaltime":7,"comparison":{"visits":5,"totaltime":0,"pageviews":100,"visitors":10,"bounces":1000},)"
    R"("pageviews":120,"visitors":0,"visits":5,"bounces":999})";

// Takes args by value so the caller's vector is untouched, and returns it with `more` appended.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Cases are written positionally, so the order of these members is the order inside each brace
// list.
struct Case {
  std::string name;
  std::vector<std::string> args;  // after "stats"
  std::string route;              // path and exact query
  std::string reply;
  std::string want_err;
  std::string want_out;
};

// Fixture whose helpers run the program in-process against `server` with an API key rather than a
// token.
class StatsCommands : public FakeServerTest {
 protected:
  // vaxtel with the server, an API key and the website `website`, then "stats" and `args`.
  RunResult stats(const std::vector<std::string>& args, RunOptions opts = {}, const std::string& website = "w1") {
    // The prefix for runs made outside check: the API key k3y and the chosen website, before
    // "stats".
    std::vector<std::string> argv = {"--url", server.url(), "--api-key", "k3y", "-w", website, "stats"};
    return run_in_process(with(argv, args), opts);
  }

  // Runs each case, `extra` after its own arguments, against its own route with the key;
  // exit status 0.
  void check(const std::vector<Case>& cases, const std::vector<std::string>& extra = {}, const RunOptions& opts = {}) {
    std::vector<GroupCase> group;
    for (const auto& c : cases) {
      group.push_back({.name = c.name,
                       .args = with(c.args, extra),
                       .route = c.route,
                       .reply = c.reply,
                       .want_out = c.want_out,
                       .want_err = c.want_err,
                       .want_headers = {{"x-vaxtel-api-key", "k3y"}}});
    }
    check_cases(server, {"--url", server.url(), "--api-key", "k3y", "-w", "w1", "stats"}, group, opts);
  }
};

// The filters typed as title, city, region, country, browser, os, referrer, url, compare are sent
// in the reverse order, after the dates, and Köln goes out as its UTF-8 bytes K%C3%B6ln. A change
// suffix appears only when the answer holds a comparison object: with --compare but a null
// comparison, compare=prev is still sent and no suffix is printed. Lines that carry a suffix end
// with a space after the closing parenthesis. active, range and realtime send no dates.
TEST_F(StatsCommands, EachSubcommandSendsItsPairsAndPrintsItsAnswer) {
  // pageviews sends unit (day by default) and the zone as timezone, Europe%2FBerlin. Its table
  // shows only the 00:00 row present in both series; the 01:00 pageview with no session is left
  // out. metrics maps url to type=path but keeps the typed name in the heading and column. It
  // reaches limit=-1 only through the equals form and leaves URL unmapped. Control characters are
  // shown escaped, ESC as \x1b and newline as \n, in the heading, column and cell, while the query
  // percent-encodes them.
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
      {"summary follows the answer, not --compare", with({"summary", "--compare"}, k_january),
       "/api/websites/w1/stats?" + k_january_pairs + "&compare=prev",
       R"({"pageviews":120,"visitors":0,"visits":5,"bounces":999,"totaltime":7,"comparison":null})",
       "Summary\n  Pageviews: 120\n  Visitors: 0\n  Visits: 5\n  Bounces: 999\n  Total Time: 7\n", ""},
      {"active", {"active"}, "/api/websites/w1/active?", R"({"visitors":3})", "Active Visitors\n  Count: 3\n", ""},
      {"pageviews",
       with({"pageviews", "--referrer", "r", "--url", "/p", "--tz", "Europe/Berlin", "--unit", "hour"}, k_january),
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
       "/api/websites/w1/metrics?" + k_january_pairs + "&type=URL&limit=0", "[]", "Metrics (URL)\n  (no results)\n",
       ""},
      {"metrics with control characters escaped", with({"metrics", "-t", "path\x1b[2J"}, k_january),
       "/api/websites/w1/metrics?" + k_january_pairs + "&type=path%1B%5B2J", R"([{"x":"/a\u001b[31m\nb","y":1}])",
       "Metrics (path\\x1b[2J)\n"
       "  path\\x1b[2J    Count\n"
       "  -------------  -----\n"
       "  /a\\x1b[31m\\nb  1    \n",
       ""},
      {"breakdown: cells of each kind, and a row for what is no object",
       with({"breakdown", "-t", "host", "--limit", "5"}, k_january),
       "/api/websites/w1/metrics/expanded?" + k_january_pairs + "&type=hostname&limit=5",
       R"([{"name":"a.com","visitors":3,"visits":4.5,"pageviews":"9","bounces":null},"odd",7,)"
       R"({"name":{"z":1,"a":[1,2]},"visitors":true}])",
       "Breakdown (host)\n"
       "  host               Visitors  Visits  Pageviews  Bounces\n"
       "  -----------------  --------  ------  ---------  -------\n"
       "  a.com              3         4.5     9          -      \n"
       "  -                  -         -       -          -      \n"
       "  -                  -         -       -          -      \n"
       "  {\"a\":[1,2],\"z\":1}  true      -       -          -      \n",
       ""},
      {"breakdown as an object", with({"breakdown", "-t", "os"}, k_january),
       "/api/websites/w1/metrics/expanded?" + k_january_pairs + "&type=os", R"({"b":2,"a":"x","n":null})",
       "Breakdown (os)\n  a: x\n  b: 2\n", ""},
      {"breakdown as a number", with({"breakdown", "-t", "os"}, k_january),
       "/api/websites/w1/metrics/expanded?" + k_january_pairs + "&type=os", "3", "Breakdown (os)\n", ""},
      {"values: a text or a text value, else a dash", with({"values", "-t", "pages"}, k_january),
       "/api/websites/w1/values?" + k_january_pairs + "&type=path",
       R"(["Chrome",{"value":"Firefox"},{"value":3},4,null,{"name":"Edge"}])",
       "Values (pages)\n"
       "  Value  \n"
       "  -------\n"
       "  Chrome \n"
       "  Firefox\n"
       "  -      \n"
       "  -      \n"
       "  -      \n"
       "  -      \n",
       ""},
      {"values as an object", with({"values", "-t", "browser"}, k_january),
       "/api/websites/w1/values?" + k_january_pairs + "&type=browser", R"({"total":2})",
       "Values (browser)\n  total: 2\n", ""},
      {"range skips nulls",
       {"range"},
       "/api/websites/w1/daterange?",
       R"({"mindate":"2023-01-01T00:00:00Z","maxdate":"2024-01-01T00:00:00Z","note":null,"count":3})",
       "Date Range\n  count: 3\n  maxdate: 2024-01-01T00:00:00Z\n  mindate: 2023-01-01T00:00:00Z\n",
       ""},
      {"realtime",
       {"realtime"},
       "/api/realtime/w1?",
       R"({"visitors":[{"id":1}],"totals":{"views":2},"x":null})",
       "Realtime\n  totals: {\"views\":2}\n  visitors: [{\"id\":1}]\n",
       ""},
      {"realtime as a list prints only its heading", {"realtime"}, "/api/realtime/w1?", "[1,2]", "Realtime\n", ""},
  };
  // breakdown maps host to hostname. Its cells print numbers and strings bare, null as a dash, and
  // an object as compact JSON with sorted keys, and an entry that is no object becomes a row of
  // dashes. An object answer to breakdown, values or range prints its non-null members as sorted
  // key: value lines. A number from breakdown or a list from realtime prints only the heading.
  // values shows a string or a string "value" member, else a dash.
  check(cases);
}

// Runs use a clock fixed at 1710084030123 ms. Without dates the range is the last 24 hours to the
// millisecond: 1710084030123 minus 86400000 gives 1709997630123. A --period wins over -s even when
// -s would not parse, is accepted in upper case (7D), and ends at the current whole second,
// 1710084030000.
TEST_F(StatsCommands, RangesComeFromTheClockAndPeriodsWin) {
  const std::string stats = R"({"pageviews":1,"visitors":1,"visits":1,"bounces":0,"totaltime":5})";
  const std::string summary = "Summary\n  Pageviews: 1\n  Visitors: 1\n  Visits: 1\n  Bounces: 0\n  Total Time: 5\n";
  const std::string last_24h = "startAt=1709997630123&endAt=1710084030123";
  // 7d is midnight seven days back; a period ends at the current whole second.
  const std::string last_7d = "startAt=1709424000000&endAt=1710084030000";
  // 7d starts at 2024-03-03 midnight, 1709424000000, and yesterday at 1709942400000, one day
  // before today's 1710028800000. A period given as a date starts at that instant, 2024-02-01
  // being 1706745600000. An -e without -s is ignored, and -s alone runs to now with its
  // milliseconds kept. The alias referer becomes referrer here too.
  const std::vector<Case> cases = {
      {"summary without dates", {"summary"}, "/api/websites/w1/stats?" + last_24h, stats, summary, ""},
      {"summary, period beats a bad start",
       {"summary", "-s", "not a date", "--period", "7d"},
       "/api/websites/w1/stats?" + last_7d,
       stats,
       summary,
       ""},
      {"summary, a period that is a date",
       {"summary", "--period", "2024-02-01T00:00:00Z", "-s", "junk"},
       "/api/websites/w1/stats?startAt=1706745600000&endAt=1710084030000",
       stats,
       summary,
       ""},
      {"summary, an end alone is ignored",
       {"summary", "-e", "2020-01-01"},
       "/api/websites/w1/stats?" + last_24h,
       stats,
       summary,
       ""},
      {"summary, start without an end runs to now",
       {"summary", "-s", "today"},
       "/api/websites/w1/stats?startAt=1710028800000&endAt=1710084030123",
       stats,
       summary,
       ""},
      {"pageviews",
       {"pageviews", "--period", "7D", "--unit", "day"},
       "/api/websites/w1/pageviews?" + last_7d + "&unit=day",
       R"({"pageviews":[],"sessions":[]})",
       "Pageviews\n  (no results)\n",
       ""},
      {"metrics",
       {"metrics", "-t", "url"},
       "/api/websites/w1/metrics?" + last_24h + "&type=path",
       "[]",
       "Metrics (url)\n  (no results)\n",
       ""},
      {"breakdown",
       {"breakdown", "-t", "host", "--period", "yesterday"},
       "/api/websites/w1/metrics/expanded?startAt=1709942400000&endAt=1710084030000&type=hostname",
       "[]",
       "Breakdown (host)\n  (no results)\n",
       ""},
      {"values",
       {"values", "-t", "referer"},
       "/api/websites/w1/values?" + last_24h + "&type=referrer",
       "[]",
       "Values (referer)\n  (no results)\n",
       ""},
  };
  // 2024-03-10T15:20:30.123Z.
  check(cases, {}, RunOptions{.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1710084030123))});
}

// The JSON is compared on standard output. summary and active are rebuilt from their known members
// in declaration order: extras such as "extra" and "other" are dropped, and comparison: null is
// added when absent. pageviews prints pageviews before sessions. Other answers are printed as
// received with object keys sorted, so the string "odd" and a range's null member appear
// unchanged.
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
      {"active",
       {"active"},
       "/api/websites/w1/active?",
       R"({"visitors":3,"other":1})",
       "",
       "{\n  \"visitors\": 3\n}\n"},
      {"pageviews", with({"pageviews"}, k_january), "/api/websites/w1/pageviews?" + k_january_pairs + "&unit=day",
       R"({"sessions":[{"y":1,"x":"b"}],"pageviews":[]})", "",
       "{\n  \"pageviews\": [],\n  \"sessions\": [\n    {\n      \"x\": \"b\",\n      \"y\": 1\n    }\n  ]\n}\n"},
      {"metrics", with({"metrics", "-t", "os"}, k_january), "/api/websites/w1/metrics?" + k_january_pairs + "&type=os",
       R"([{"y":2,"x":"Linux"}])", "", "[\n  {\n    \"x\": \"Linux\",\n    \"y\": 2\n  }\n]\n"},
      {"breakdown with sorted keys", with({"breakdown", "-t", "os"}, k_january),
       "/api/websites/w1/metrics/expanded?" + k_january_pairs + "&type=os", R"([{"visitors":1,"name":"Linux"}])", "",
       "[\n  {\n    \"name\": \"Linux\",\n    \"visitors\": 1\n  }\n]\n"},
      {"values", with({"values", "-t", "os"}, k_january), "/api/websites/w1/values?" + k_january_pairs + "&type=os",
       R"("odd")", "", "\"odd\"\n"},
      {"range", {"range"}, "/api/websites/w1/daterange?", R"({"mindate":null})", "", "{\n  \"mindate\": null\n}\n"},
      {"realtime", {"realtime"}, "/api/realtime/w1?", "[]", "", "[]\n"},
  };
  check(cases, {"--json"});
}

// Colour follows whether standard output is a terminal, even though these lines are written to
// standard error. The heading is bold and underlined and labels are bold; rises are green and
// falls red, including -0%, while an unchanged 0% stays plain.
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
  // With NO_COLOR the table is plain even with stdout_tty set, and its first column is three wide,
  // the width of "url".
  EXPECT_EQ(plain.exit_code, 0) << plain;
  EXPECT_EQ(plain.err, "Metrics (url)\n  url  Count\n  ---  -----\n  /    1    \n");
}

// Each case expects exit status 1 and the quoted report. 401 and 403 give the same Not
// authenticated report. Other statuses show the status line with the answer's message, or with the
// body itself when it is plain text. Parse failures quote the JSON reader's error and position,
// including a pageviews answer that lacks sessions. The date cases have no route: a word ending in
// y is read as a relative date and rejected, as is a fractional period, and 2024-02-30 is no
// calendar day.
TEST_F(StatsCommands, FailuresEndWithTheReportAndStatusOne) {
  const std::vector<FailureCase> cases = {
      {.name = "401",
       .args = {"active"},
       .route = "/api/websites/w1/active",
       .status = 401,
       .reply = R"({"message":"expired"})",
       .want = "Not authenticated"},
      {.name = "403",
       .args = {"range"},
       .route = "/api/websites/w1/daterange",
       .status = 403,
       .want = "Not authenticated"},
      {.name = "404 with a message",
       .args = {"realtime"},
       .route = "/api/realtime/w1",
       .status = 404,
       .reply = R"({"message":"Website not found"})",
       .want = "API error (404 Not Found): Website not found"},
      {.name = "500 with a plain body",
       .args = with({"values", "-t", "os"}, k_january),
       .route = "/api/websites/w1/values",
       .status = 500,
       .reply = "boom",
       .want = "API error (500 Internal Server Error): boom"},
      {.name = "bad JSON",
       .args = with({"summary"}, k_january),
       .route = "/api/websites/w1/stats",
       .reply = "{",
       .want = "EOF while parsing an object at line 1 column 1"},
      {.name = "valid JSON of the wrong shape",
       .args = with({"metrics", "-t", "os"}, k_january),
       .route = "/api/websites/w1/metrics",
       .reply = R"({"x":"/"})",
       .want = "invalid type: map, expected a sequence at line 1 column 0"},
      {.name = "pageviews without sessions",
       .args = with({"pageviews"}, k_january),
       .route = "/api/websites/w1/pageviews",
       .reply = R"({"pageviews":[]})",
       .want = "missing field `sessions` at line 1 column 16"},
      {.name = "bad date", .args = {"summary", "-s", "soon"}, .want = "Cannot parse date: soon"},
      {.name = "a start with slashes",
       .args = {"summary", "-s", "2024/01/01"},
       .want = "Cannot parse date: 2024/01/01"},
      {.name = "a word ending in y", .args = {"summary", "-s", "Friday"}, .want = "Invalid relative date: Friday"},
      {.name = "a period with a fraction",
       .args = {"metrics", "-t", "path", "--period", "1.5d"},
       .want = "Invalid relative date: 1.5d"},
      {.name = "an end that is no day",
       .args = {"values", "-t", "os", "-s", "2024-01-01", "-e", "2024-02-30"},
       .want = "Cannot parse date: 2024-02-30"},
      {.name = "a date beyond year 9999",
       .args = {"pageviews", "--start=-8000y"},
       .want = "Cannot parse generated ISO date: input contains invalid characters"},
  };
  check_failures(server, {"--url", server.url(), "--api-key", "k3y", "-w", "w1", "stats"}, cases);
}

// Exit status 2 marks a usage error found while parsing arguments. A separate -1 after --limit is
// taken as an option, values accepts no --period, and 5x is not a number. None of these runs
// reaches the server.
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

// Bounds of std::int64_t, used for changes whose difference leaves the 64-bit range.
constexpr std::int64_t k_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t k_min = std::numeric_limits<std::int64_t>::min();

// stat_change yields no change when the previous value is missing or 0, which also keeps 0 out of
// the divisor. Otherwise the percent is 100 × (value − previous) / previous, rounded half to even:
// 11 against 8 is 37.5 and becomes 38, and 9 against 8 is 12.5 and becomes 12. Direction follows
// the sign of the difference, not of the rounded percent, so 1001 against 1000 shows +0% and Up.
// The k_min and k_max cases expect a result even though the difference overflows 64 bits.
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
    // The trace names both inputs, showing "nothing" for a missing previous value, so a failing
    // case can be told apart.
    SCOPED_TRACE(std::to_string(c.value) + " against " +
                 (c.previous ? std::to_string(*c.previous) : std::string("nothing")));
    EXPECT_EQ(stat_change(c.value, c.previous), c.want);
  }
}

// render_stat_with_change appends the change in parentheses, plus a trailing space, only when
// stat_change returns one. With Colour::On the label is bold and the change is green for Up, red
// for Down and plain for Flat. A negative value with no previous value gets no suffix.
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
      {"fall to -0", 999, 1000, "  Pageviews: 999 (-0%) \n", "  \x1b[1mPageviews\x1b[0m: 999 (\x1b[31m-0%\x1b[0m) \n"},
      {"same", 5, 5, "  Pageviews: 5 (0%) \n", "  \x1b[1mPageviews\x1b[0m: 5 (0%) \n"},
      {"negative value", -3, std::nullopt, "  Pageviews: -3\n", "  \x1b[1mPageviews\x1b[0m: -3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_stat_with_change("Pageviews", c.value, c.previous, Style(Colour::Off)), c.want_plain);
    EXPECT_EQ(render_stat_with_change("Pageviews", c.value, c.previous, Style(Colour::On)), c.want_colour);
  }
}

// Only the exact lowercase names url, page, pages, host and referer are mapped. Other
// capitalisations, surrounding spaces and plurals such as hosts pass through unchanged, and names
// already in their mapped form stay the same.
TEST(NormalizeMetricType, MapsTheFiveAliasesExactly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"url", "path"},         {"page", "path"},   {"pages", "path"},        {"host", "hostname"},
      {"referer", "referrer"}, {"path", "path"},   {"referrer", "referrer"}, {"URL", "URL"},
      {"Host", "Host"},        {" url", " url"},   {"url ", "url "},         {"", ""},
      {"browser", "browser"},  {"hosts", "hosts"},
  };
  for (const auto& [given, want] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(normalize_metric_type(given), want);
  }
}

}  // namespace
}  // namespace vaxtel::cli

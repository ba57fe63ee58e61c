// The sessions views in-process (parse, dispatch, print) against the loopback server: the
// exact query of each view, headings, the session table and its JSON fallback, the
// generic rendering (a table with a huge cell written a row at a time), the replay list,
// --json, the page filter --url against the server URL, date failures, usage errors and the
// bare groups' help.
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/counting_stream.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::string>;

// 2024-03-10T15:20:30.123Z, and the last 24 hours up to it.
const RunOptions k_fixed_clock{.now = std::chrono::system_clock::time_point(1710084030123ms)};
// The query for the fixed clock: the start is the clock minus 86,400,000 ms and the end is the
// clock itself, both in milliseconds.
const std::string k_last_24h = "startAt=1709997630123&endAt=1710084030123";

// -s 2024-01-01 -e 2024-01-31.
const std::vector<std::string> k_january = {"-s", "2024-01-01", "-e", "2024-01-31"};
// The end is 2,592,000,000 ms, 30 days, after the start, so each date maps to the start of its day
// and the end date's own day is not included.
const std::string k_january_pairs = "startAt=1704067200000&endAt=1706659200000";

// Takes args by value, appends more and returns the copy, so the shared constants above are never
// changed.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class SessionsCommands : public FakeServerTest {
 protected:
  // Authenticates with --token, where the segments tests use --api-key; the website is given
  // before "sessions".
  std::vector<std::string> common() const { return {"--url", server.url(), "--token", "t0k", "-w", "w1", "sessions"}; }
};

TEST_F(SessionsCommands, EachViewSendsItsQueryInOrderAndPrintsItsAnswer) {
  // The second record covers each kind of cell: its empty browser string prints as a blank cell,
  // while the null os and the array country print "-", and the bare string "odd" becomes a row
  // made only of dashes.
  const std::string sessions =
      R"({"count":3,"data":[)"
      R"({"id":"s1","browser":"firefox","os":"Linux","country":"DE","createdAt":"2024-03-01T10:00:00Z"},)"
      R"({"id":7,"browser":"","os":null,"country":["DE"]},"odd"]})";
  // Queries always put startAt and endAt first, then page and pageSize, then query, whose space
  // becomes "+" and "&" becomes %26. With --period the -s value is ignored, the end is the clock
  // cut to whole seconds, and the start is 660,030,000 ms earlier: seven days plus the 55,230,000
  // ms the clock is past midnight. Replays fall back to the last 24 hours unless -s is given, even
  // with -e alone. Stats sends url before country, and --tz is encoded but not checked.
  const std::vector<GroupCase> cases = {
      {.name = "list with the defaults: the last 24 hours, page 1 of 25",
       .args = {"list"},
       .route = "/api/websites/w1/sessions?" + k_last_24h + "&page=1&pageSize=25",
       .reply = sessions,
       .want_err = "Sessions\n"
                   "  ID  Browser  OS     Country  Created             \n"
                   "  --  -------  -----  -------  --------------------\n"
                   "  s1  firefox  Linux  DE       2024-03-01T10:00:00Z\n"
                   "  -            -      -        -                   \n"
                   "  -   -        -      -        -                   \n"},
      {.name = "list with dates, paging as given and the query last",
       .args = with({"list", "--query", "a b&c", "--page=-3", "--page-size", "0"}, k_january),
       .route = "/api/websites/w1/sessions?" + k_january_pairs + "&page=-3&pageSize=0&query=a+b%26c",
       .reply = R"({"data":[],"count":0})",
       .want_err = "Sessions\n  (no results)\n"},
      {.name = "list: a period wins over the start",
       .args = {"list", "--period", "7d", "-s", "someday"},
       .route = "/api/websites/w1/sessions?startAt=1709424000000&endAt=1710084030000&page=1&pageSize=25",
       .reply = R"([{"id":"a","createdAt":"t"}])",
       .want_err = "Sessions\n"
                   "  ID  Browser  OS  Country  Created\n"
                   "  --  -------  --  -------  -------\n"
                   "  a   -        -   -        t      \n"},
      {.name = "get, the id one path segment",
       .args = {"get", "s 1/2"},
       .route = "/api/websites/w1/sessions/s%201%2F2?",
       .reply = R"({"views":3,"id":"s1","gone":null,"browser":"firefox"})",
       .want_err = "Session\n  browser: firefox\n  id: s1\n  views: 3\n"},
      {.name = "activity with its required dates",
       .args = with({"activity", "s1"}, k_january),
       .route = "/api/websites/w1/sessions/s1/activity?" + k_january_pairs,
       .reply = R"([{"eventName":"click","createdAt":"t1"},{"createdAt":"t2","urlPath":"/x"}])",
       .want_err = "Session Activity\n"
                   "  createdAt  eventName\n"
                   "  ---------  ---------\n"
                   "  t1         click    \n"
                   "  t2         -        \n"},
      {.name = "properties",
       .args = {"properties", "s1"},
       .route = "/api/websites/w1/sessions/s1/properties?",
       .reply = R"(["a",1])",
       .want_err = "Session Properties\n  \"a\"\n  1\n"},
      {.name = "stats with both filters, url before country",
       .args = with({"stats", "--country", "DE", "--url", "/pricing?a=1"}, k_january),
       .route = "/api/websites/w1/sessions/stats?" + k_january_pairs + "&url=%2Fpricing%3Fa%3D1&country=DE",
       .reply = R"({"pageviews":{"value":5}})",
       .want_err = "Session Stats\n  pageviews: {\"value\":5}\n"},
      {.name = "stats with neither filter",
       .args = with({"stats"}, k_january),
       .route = "/api/websites/w1/sessions/stats?" + k_january_pairs,
       .reply = "{}",
       .want_err = "Session Stats\n"},
      {.name = "weekly sends the time zone unchecked",
       .args = with({"weekly", "--tz", "Not/A Zone"}, k_january),
       .route = "/api/websites/w1/sessions/weekly?" + k_january_pairs + "&timezone=Not%2FA+Zone",
       .reply = "[[1,2],[3]]",
       .want_err = "Weekly Sessions\n  [1,2]\n  [3]\n"},
      {.name = "replays without dates: the last 24 hours",
       .args = {"replays", "s1"},
       .route = "/api/websites/w1/sessions/s1/replays?" + k_last_24h,
       .reply = R"({"data":[{"id":"r1","sessionId":"s1","createdAt":"t","country":"DE","eventCount":3,)"
                R"("duration":1500}]})",
       .want_err = "Session Replays\n\n  Session: s1\n  When: t\n  Country: DE\n  Events: 3\n  Duration: 0:02\n"
                   "  Playback: " +
                   server.url() + "/websites/w1/replays/r1\n"},
      {.name = "replays with an end alone: still the last 24 hours",
       .args = {"replays", "s1", "-e", "2024-01-31"},
       .route = "/api/websites/w1/sessions/s1/replays?" + k_last_24h,
       .reply = "[]",
       .want_err = "Session Replays\n  (no replays \xE2\x80\x94 session recording may be disabled for this site)\n"},
      {.name = "replays with both dates",
       .args = with({"replays", "s 1"}, k_january),
       .route = "/api/websites/w1/sessions/s%201/replays?" + k_january_pairs,
       .reply = R"({"data":{"id":"r1"}})",
       .want_err = "Session Replays\n  (no replays \xE2\x80\x94 session recording may be disabled for this site)\n"},
      {.name = "data properties",
       .args = with({"data", "properties"}, k_january),
       .route = "/api/websites/w1/session-data/properties?" + k_january_pairs,
       .reply = "[]",
       .want_err = "Session Data Properties\n[]\n"},
      {.name = "data values without a property name",
       .args = with({"data", "values"}, k_january),
       .route = "/api/websites/w1/session-data/values?" + k_january_pairs,
       .reply = R"([{"value":"pro","total":2}])",
       .want_err = "Session Data Values\n  total  value\n  -----  -----\n  2      pro  \n"},
      {.name = "data values with a property name",
       .args = with({"data", "values", "--property-name", "plan"}, k_january),
       .route = "/api/websites/w1/session-data/values?" + k_january_pairs + "&propertyName=plan",
       .reply = R"("text")",
       .want_err = "Session Data Values\n\"text\"\n"},
  };
  // Get prints members sorted by name and drops the null one; activity takes its columns, sorted,
  // from the first row, so urlPath gets none. Lists of non-objects print one compact JSON value
  // per line, and stats prints "key: compact JSON". The 1500 ms replay shows as 0:02, rounded
  // rather than cut, and its playback link is built from the server URL. Non-tabular session-data
  // answers print at the left margin.
  check_cases(server, common(), cases, k_fixed_clock);
}

TEST_F(SessionsCommands, AListItCannotTabulateGoesToStandardOutputAsJson) {
  // The default query with paging; all three answers are plain list requests whose replies cannot
  // form a table.
  const std::string route = "/api/websites/w1/sessions?" + k_last_24h + "&page=1&pageSize=25";
  // Only the heading goes to standard error; the answer is printed on standard output as indented
  // JSON with its members sorted, "a" before "b", including a bare null.
  const std::vector<GroupCase> cases = {
      {.name = "no data member",
       .args = {"list"},
       .route = route,
       .reply = R"({"total":0})",
       .want_out = "{\n  \"total\": 0\n}\n",
       .want_err = "Sessions\n"},
      {.name = "data not a list",
       .args = {"list"},
       .route = route,
       .reply = R"({"data":{"b":1,"a":2}})",
       .want_out = "{\n  \"data\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}\n",
       .want_err = "Sessions\n"},
      {.name = "null",
       .args = {"list"},
       .route = route,
       .reply = "null",
       .want_out = "null\n",
       .want_err = "Sessions\n"},
  };
  check_cases(server, common(), cases, k_fixed_clock);
}

// The peak resident memory of this process so far, in KiB.
long peak_memory_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is a high-water mark that never falls, so a difference of two readings shows only
  // growth beyond the peak reached before.
  return usage.ru_maxrss;
}

TEST_F(SessionsCommands, ATableWithAHugeCellIsWrittenARowAtATime) {
  // One cell of 100 kB among 1000 rows: padded, the table is 100 MB, which a run must never
  // hold whole (a larger answer of this shape once ended in "internal error: std::bad_alloc").
  constexpr std::size_t k_width = 100'000;
  constexpr std::size_t k_rows = 1000;
  const std::string huge(k_width, 'x');
  // The first record carries the huge property name with total 1, and the rest are named p1 to
  // p999 with total 2, so only the first column is widened.
  std::string reply = R"([{"propertyName":")" + huge + R"(","total":1})";
  for (std::size_t i = 1; i < k_rows; ++i) reply += R"(,{"propertyName":"p)" + std::to_string(i) + R"(","total":2})";
  reply += "]";
  // The route is registered directly rather than through check_cases, because the output is
  // checked through the counting stream instead of a captured string.
  server.on("GET", "/api/websites/w1/sessions/s1/properties?").reply(200, reply);

  // Each line: two spaces, the first column filled to the huge cell's width, two spaces and
  // the second filled to "total".
  const auto line = [&](const std::string& first, const std::string& second) {
    // Every line is k_width + 10 characters: two leading spaces, the first cell padded to k_width,
    // two spaces, the second cell padded to the 5 characters of "total", and the newline.
    return "  " + first + std::string(k_width - first.size(), ' ') + "  " + second +
           std::string(5 - second.size(), ' ') + "\n";
  };
  const std::string heading = "Session Properties\n";
  // The heading, the header, the dash rule, the huge row and the first short row; only this head
  // is compared character by character.
  const std::string want_head = heading + line("propertyName", "total") + line(std::string(k_width, '-'), "-----") +
                                line(huge, "1") + line("p1", "2");
  // Given the length of the expected head, which err.head() is compared with; the sizes of all
  // writes are checked through it as well.
  CountingStream err(want_head.size());
  RunOptions opts = k_fixed_clock;
  // The run writes standard error into err instead of capturing it in r.err.
  opts.err_stream = &err;

  const long peak_before = peak_memory_kib();
  // The peak is read on both sides of the run, so the difference covers only the command itself.
  const RunResult r = run_in_process(with(common(), {"properties", "s1"}), opts);
  const long grown_kib = peak_memory_kib() - peak_before;

  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(err.head() == want_head) << "the heading, the header, the rule and the first two rows differ";
  // 100,010 characters per line.
  const std::size_t line_size = k_width + 10;
  // The 1000 rows plus the header and rule give 1002 lines of 100,010 characters, which with the
  // 19-character heading makes 100,210,039 characters.
  EXPECT_EQ(err.size(), heading.size() + (k_rows + 2) * line_size);
  // In pieces of a few lines at most, and memory stayed far below the table's size.
  EXPECT_LE(err.largest_write(), 4 * line_size);
  // 32 MiB of growth, well under the size of the padded table.
  EXPECT_LT(grown_kib, 32 * 1024);
  server.verify();
}

// With --json each answer is printed alone on standard output, indented and sorted by member name,
// and nothing is expected on standard error.
TEST_F(SessionsCommands, JsonPrintsTheAnswerAloneOnStandardOutput) {
  const std::vector<GroupCase> cases = {
      {.name = "list",
       .args = {"list"},
       .route = "/api/websites/w1/sessions?" + k_last_24h + "&page=1&pageSize=25",
       .reply = R"({"data":[{"os":"Linux","id":"s1"}],"count":1})",
       .want_out = "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"id\": \"s1\",\n"
                   "      \"os\": \"Linux\"\n    }\n  ]\n}\n"},
      {.name = "get",
       .args = {"get", "s1"},
       .route = "/api/websites/w1/sessions/s1?",
       .reply = R"({"b":null,"a":1})",
       .want_out = "{\n  \"a\": 1,\n  \"b\": null\n}\n"},
      {.name = "activity",
       .args = with({"activity", "s1"}, k_january),
       .route = "/api/websites/w1/sessions/s1/activity?" + k_january_pairs,
       .reply = "[]",
       .want_out = "[]\n"},
      {.name = "properties",
       .args = {"properties", "s1"},
       .route = "/api/websites/w1/sessions/s1/properties?",
       .reply = "7",
       .want_out = "7\n"},
      {.name = "stats",
       .args = with({"stats"}, k_january),
       .route = "/api/websites/w1/sessions/stats?" + k_january_pairs,
       .reply = R"({"x":[1]})",
       .want_out = "{\n  \"x\": [\n    1\n  ]\n}\n"},
      {.name = "weekly",
       .args = with({"weekly", "--tz", "UTC"}, k_january),
       .route = "/api/websites/w1/sessions/weekly?" + k_january_pairs + "&timezone=UTC",
       .reply = "null",
       .want_out = "null\n"},
      {.name = "replays: the printer's list with playback links, not the answer",
       .args = {"replays", "s1"},
       .route = "/api/websites/w1/sessions/s1/replays?" + k_last_24h,
       .reply = R"({"data":[{"id":"r1"},{"id":2}],"count":2})",
       .want_out = "[\n  {\n    \"id\": \"r1\",\n    \"playbackUrl\": \"" + server.url() +
                   "/websites/w1/replays/r1\"\n  },\n  {\n    \"id\": 2\n  }\n]\n"},
      {.name = "data properties",
       .args = with({"data", "properties"}, k_january),
       .route = "/api/websites/w1/session-data/properties?" + k_january_pairs,
       .reply = R"(["p"])",
       .want_out = "[\n  \"p\"\n]\n"},
      {.name = "data values",
       .args = with({"data", "values", "--property-name", "p"}, k_january),
       .route = "/api/websites/w1/session-data/values?" + k_january_pairs + "&propertyName=p",
       .reply = "{}",
       .want_out = "{}\n"},
  };
  // --json sits after "sessions" and before the subcommand and is still taken as the global
  // option.
  check_cases(server, with(common(), {"--json"}), cases, k_fixed_clock);
}

// The page filter of `sessions stats` and the server URL never stand in for each other.
TEST_F(SessionsCommands, TheStatsUrlFilterIsNeverTheServerUrl) {
  // Every case sends the same stats query unless its own --url adds the url filter.
  const std::string route = "/api/websites/w1/sessions/stats?" + k_january_pairs;
  const std::vector<GroupCase> cases = {
      {.name = "global --url before stats is the server, not the filter",
       .args = with({"--url", server.url(), "sessions", "stats"}, k_january),
       .route = route,
       .reply = "{}",
       .want_err = "Session Stats\n"},
      {.name = "VAXTEL_URL is the server, not the filter",
       .args = with({"sessions", "stats"}, k_january),
       .route = route,
       .reply = "{}",
       .want_err = "Session Stats\n",
       .env = {{"VAXTEL_URL", server.url()}}},
      {.name = "--url after stats is the filter; the server comes from VAXTEL_URL",
       .args = with({"sessions", "stats", "--url", "/pricing"}, k_january),
       .route = route + "&url=%2Fpricing",
       .reply = "{}",
       .want_err = "Session Stats\n",
       .env = {{"VAXTEL_URL", server.url()}}},
      {.name = "both, each in its place",
       .args = with({"--url", server.url(), "sessions", "stats", "--url", server.url()}, k_january),
       .route = route + "&url=" + "http%3A%2F%2F127.0.0.1%3A" + std::to_string(server.port()),
       .reply = "{}",
       .want_err = "Session Stats\n"},
      {.name = "the filter alone leaves no server URL",
       .args = with({"sessions", "stats", "--url", server.url()}, k_january),
       .want_err = "No Vaxtel URL configured.\n"
                   "Use --url, set VAXTEL_URL=https://analytics.example.com, or run `vaxtel auth login --url <url>`.\n",
       .want_exit = 1},
  };
  // No prefix is used, so each case gives its full args; the token and the website come from the
  // environment, and the last case has no server URL at all and fails with exit code 1.
  check_cases(server, {}, cases, RunOptions{.env = {{"VAXTEL_TOKEN", "t0k"}, {"VAXTEL_WEBSITE", "w1"}}});
}

TEST_F(SessionsCommands, DateAndRequestFailuresPrintOnlyTheReport) {
  // Date errors fail with exit code 1 before any request, so these cases give no route; with
  // --json the report goes to standard output as {"error":...} and standard error stays empty. A
  // 401 prints only "Not authenticated", and other statuses print the status, reason and message.
  const std::vector<GroupCase> cases = {
      {.name = "activity with a bad start",
       .args = {"activity", "s1", "-s", "someday", "-e", "today"},
       .want_err = "Invalid relative date: someday\n",
       .want_exit = 1},
      {.name = "activity with a good start and a bad end",
       .args = {"activity", "s1", "-s", "today", "-e", "2024-13-01"},
       .want_err = "Cannot parse date: 2024-13-01\n",
       .want_exit = 1},
      {.name = "both bad: the start is read first",
       .args = {"weekly", "--tz", "UTC", "-s", "x", "-e", "y"},
       .want_err = "Cannot parse date: x\n",
       .want_exit = 1},
      {.name = "data values with a bad end, json",
       .args = {"--json", "data", "values", "-s", "7d", "-e", "soon"},
       .want_out = "{\"error\":\"Cannot parse date: soon\"}\n",
       .want_exit = 1},
      {.name = "list with a bad start",
       .args = {"list", "-s", "2024-02-30"},
       .want_err = "Cannot parse date: 2024-02-30\n",
       .want_exit = 1},
      {.name = "replays with a bad start",
       .args = {"replays", "s1", "-s", "9999999999999999999d"},
       .want_err = "Invalid relative date: 9999999999999999999d\n",
       .want_exit = 1},
      {.name = "refused",
       .args = {"get", "s1"},
       .route = "/api/websites/w1/sessions/s1?",
       .status = 401,
       .reply = "{}",
       .want_err = "Not authenticated\n",
       .want_exit = 1},
      {.name = "server error, json",
       .args = with({"--json", "stats"}, k_january),
       .route = "/api/websites/w1/sessions/stats?" + k_january_pairs,
       .status = 500,
       .reply = R"({"message":"boom"})",
       .want_out = "{\"error\":\"API error (500 Internal Server Error): boom\"}\n",
       .want_exit = 1},
  };
  check_cases(server, common(), cases, k_fixed_clock);
}

TEST_F(SessionsCommands, MissingArgumentsAreUsageErrors) {
  struct Case {
    std::string name;
    std::vector<std::string> args;  // after "sessions"
    std::string want_start;         // the first lines of standard error
  };
  // The shared first line of a report of missing arguments; each case adds the names it expects
  // after it.
  const std::string missing = "error: the following required arguments were not provided:\n";
  const std::vector<Case> cases = {
      {"get without an id", {"get"}, missing + "  <SESSION_ID>\n"},
      {"properties without an id", {"properties"}, missing + "  <SESSION_ID>\n"},
      {"replays without an id", {"replays", "-s", "7d"}, missing + "  <SESSION_ID>\n"},
      {"activity without an end", {"activity", "s1", "-s", "7d"}, missing + "  --end <END>\n"},
      {"activity without dates", {"activity", "s1"}, missing + "  --start <START>\n  --end <END>\n"},
      {"stats without a start", {"stats", "-e", "today"}, missing + "  --start <START>\n"},
      {"weekly without a time zone", {"weekly", "-s", "7d", "-e", "today"}, missing + "  --tz <TZ>\n"},
      {"data properties without dates", {"data", "properties"}, missing + "  --start <START>\n  --end <END>\n"},
      {"data values without an end", {"data", "values", "-s", "7d"}, missing + "  --end <END>\n"},
      {"a page that is no integer",
       {"list", "--page", "abc"},
       "error: invalid value 'abc' for '--page <PAGE>': invalid digit found in string\n"},
      {"no short form of --tz",
       {"weekly", "-s", "7d", "-e", "today", "-t", "UTC"},
       "error: unexpected argument '-t' found\n"},
  };
  // Each case must exit with code 2, start standard error with its expected lines and print
  // nothing to standard output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_in_process(with(common(), c.args));
    EXPECT_EQ(r.exit_code, 2) << r;
    EXPECT_EQ(r.err.substr(0, c.want_start.size()), c.want_start) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // No usage error may reach the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SessionsCommands, BareGroupsPrintTheirHelp) {
  // A group with no subcommand exits with code 2 and prints its help on standard error; only the
  // part before "Options:" is compared, which leaves the global options out.
  const RunResult sessions = run_in_process(common());
  EXPECT_EQ(sessions.exit_code, 2) << sessions;
  EXPECT_EQ(sessions.out, "");
  EXPECT_EQ(sessions.err.substr(0, sessions.err.find("Options:")),
            "Session analytics\n"
            "\n"
            "Usage: vaxtel sessions [OPTIONS] <COMMAND>\n"
            "\n"
            "Commands:\n"
            "  list        List sessions\n"
            "  get         Get session details\n"
            "  activity    Session activity log\n"
            "  properties  Session properties\n"
            "  stats       Session statistics\n"
            "  weekly      Weekly session summary\n"
            "  replays     Replays for a specific session (with playback links)\n"
            "  data        Session data operations\n"
            "  help        Print this message or the help of the given subcommand(s)\n"
            "\n");

  // The nested data group behaves the same, listing its own subcommands.
  const RunResult data = run_in_process(with(common(), {"data"}));
  EXPECT_EQ(data.exit_code, 2) << data;
  EXPECT_EQ(data.out, "");
  EXPECT_EQ(data.err.substr(0, data.err.find("Options:")),
            "Session data operations\n"
            "\n"
            "Usage: vaxtel sessions data [OPTIONS] <COMMAND>\n"
            "\n"
            "Commands:\n"
            "  properties  Get session data properties\n"
            "  values      Get session data values\n"
            "  help        Print this message or the help of the given subcommand(s)\n"
            "\n");
  EXPECT_TRUE(server.requests().empty());
}

// Asking for help is no error: it exits with code 0 and prints on standard output.
TEST_F(SessionsCommands, SubcommandHelpListsItsOwnOptionsWithTheirTexts) {
  struct Case {
    std::vector<std::string> args;
    std::string want;  // from the usage line to the first global option
  };
  const std::vector<Case> cases = {
      {{"list", "--help"},
       "Usage: vaxtel sessions list [OPTIONS]\n\nOptions:\n"
       "  -s, --start <START>\n"
       "  -e, --end <END>\n"
       "      --period <PERIOD>\n"
       "      --query <QUERY>\n"
       "      --page <PAGE>            [default: 1]\n"
       "      --page-size <PAGE_SIZE>  [default: 25]\n"},
      {{"activity", "--help"},
       "Usage: vaxtel sessions activity [OPTIONS] --start <START> --end <END> <SESSION_ID>\n\nArguments:\n"
       "  <SESSION_ID>  Session ID\n\nOptions:\n"
       "  -s, --start <START>      Start date (required)\n"
       "  -e, --end <END>          End date (required)\n"},
      {{"stats", "--help"},
       "Usage: vaxtel sessions stats [OPTIONS] --start <START> --end <END>\n\nOptions:\n"
       "  -s, --start <START>      Start date (required)\n"
       "  -e, --end <END>          End date (required)\n"
       "      --url <URL>\n"
       "      --country <COUNTRY>\n"},
      {{"weekly", "--help"},
       "Usage: vaxtel sessions weekly [OPTIONS] --start <START> --end <END> --tz <TZ>\n\nOptions:\n"
       "  -s, --start <START>      Start date (required)\n"
       "  -e, --end <END>          End date (required)\n"
       "      --tz <TZ>            Timezone (required)\n"},
      {{"replays", "--help"},
       "Usage: vaxtel sessions replays [OPTIONS] <SESSION_ID>\n\nArguments:\n"
       "  <SESSION_ID>  Session ID\n\nOptions:\n"
       "  -s, --start <START>      Start date/time or relative (e.g. 7d, today)\n"
       "  -e, --end <END>          End date/time\n"},
      {{"data", "values", "--help"},
       "Usage: vaxtel sessions data values [OPTIONS] --start <START> --end <END>\n\nOptions:\n"
       "  -s, --start <START>                  Start date (required)\n"
       "  -e, --end <END>                      End date (required)\n"
       "      --property-name <PROPERTY_NAME>  Property name filter\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    // Run without a server prefix, since help needs neither a server nor a website.
    const RunResult r = run_in_process(with({"sessions"}, c.args));
    EXPECT_EQ(r.exit_code, 0) << r;
    const std::size_t usage = r.out.find("Usage:");
    ASSERT_NE(usage, std::string::npos) << r.out;
    // Searches back from the first line that mentions a VAXTEL_ variable to the newline ending the
    // line before it, so the slice ends with the subcommand's last own option.
    const std::size_t globals = r.out.rfind('\n', r.out.find("[env: VAXTEL_"));
    ASSERT_NE(globals, std::string::npos) << r.out;
    // From "Usage:" up to and including that newline.
    EXPECT_EQ(r.out.substr(usage, globals + 1 - usage), c.want);
  }
}

}  // namespace
}  // namespace vaxtel::test

// The events subcommands in-process (parse, dispatch, print) against the loopback server: the query
// pairs each sends, ranges from a fixed clock, headings and tables with cells by kind,
// answers shown as JSON instead of a table, --json documents and failures.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

// -s 2024-01-01 -e 2024-01-31.
const std::vector<std::string> k_january = {"-s", "2024-01-01", "-e", "2024-01-31"};
// The January range as epoch milliseconds. 1704067200000 is 2024-01-01T00:00:00Z, and
// 1706659200000 is 30 days of 86400000 ms later, which is midnight UTC at the start of January 31.
// So the end date is not stretched to the end of its day.
const std::string k_january_pairs = "startAt=1704067200000&endAt=1706659200000";

// Returns `args` with `more` appended. `args` arrives by value, so the caller's list stays as it
// was and one base such as {"list"} can be combined with k_january many times.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One expected exchange, in the order the tests write it: the command arguments, the route the
// fake server answers, the body it replies with, then what standard error and standard output must
// hold. Headings and tables are expected on standard error, and answers printed as JSON on
// standard output.
struct Case {
  std::string name;
  std::vector<std::string> args;  // after "events"
  // Ends in a bare '?' when the command sends no query pairs, as in the data get cases.
  std::string route;              // path and exact query
  std::string reply;
  std::string want_err;
  std::string want_out;
};

// Fixture built on FakeServerTest, whose `server` is the loopback server every case talks to. Both
// helpers put the server URL, the token t0k and a website ahead of the events group.
class EventsCommands : public FakeServerTest {
 protected:
  // vaxtel with the server, a token and the website `website`, then "events" and `args`.
  RunResult events(const std::vector<std::string>& args, RunOptions opts = {}, const std::string& website = "w1") {
    // Global options go before the group name. `opts` is passed through unchanged and can set the
    // clock, the environment or whether standard output is a terminal.
    return run_in_process(with({"--url", server.url(), "--token", "t0k", "-w", website, "events"}, args), opts);
  }

  // Runs each case, `extra` after its own arguments, against its own route with the token;
  // exit status 0.
  void check(const std::vector<Case>& cases, const std::vector<std::string>& extra = {}, RunOptions opts = {}) {
    // Each Case becomes a GroupCase. `extra` is appended after the case's own arguments, so a flag
    // such as --json lands after the subcommand. The two expected outputs move to the GroupCase's
    // named fields, and every request must carry the header Bearer t0k.
    std::vector<GroupCase> group;
    for (const auto& c : cases) {
      group.push_back({.name = c.name,
                       .args = with(c.args, extra),
                       .route = c.route,
                       .reply = c.reply,
                       .want_out = c.want_out,
                       .want_err = c.want_err,
                       .want_headers = {{"Authorization", "Bearer t0k"}}});
    }
    // The prefix repeats the one events() builds with website w1, so check() cannot target another
    // website. `opts` applies to every case in the group.
    check_cases(server, {"--url", server.url(), "--token", "t0k", "-w", "w1", "events"}, group, opts);
  }
};

// The fixed January range keeps the pairs independent of the clock. Each case pins one
// subcommand's path and pair order: the range first, then page and pageSize (defaults 1 and 25)
// before any query, then event and property names, unit and timezone. Query texts encode a space
// as '+' and '/' as %2F, while an id in a path encodes a space as %20.
TEST_F(EventsCommands, EachSubcommandSendsItsPairsAndPrintsItsAnswer) {
  // A count of 9 against four rows shows the table follows the rows, not count. Cells that are not
  // text (a null, the number 7, an array) and rows that are not objects all print as a dash.
  // Columns pad to their widest cell.
  const std::string four_rows =
      R"({"count":9,"data":[{"eventName":"signup","createdAt":"2024-01-02T10:00:00Z","url":"/join"},)"
      R"({"eventName":"buy","createdAt":null,"url":7},"x",{"url":["/a"]}]})";
  // Series prints x only when it is text, and prints y as compact JSON with sorted keys, so the
  // text "12" keeps its quotes. The data subcommands print whatever shape arrives: a table from
  // objects with the row keys as sorted columns, one JSON value per line for a list of texts, key:
  // value lines for an object with null fields left out, or else the raw JSON. Data get sends no
  // range at all.
  const std::vector<Case> cases = {
      {"list with the default page: texts, and a dash for anything else", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", four_rows,
       "Events\n"
       "  Event   Created               URL  \n"
       "  ------  --------------------  -----\n"
       "  signup  2024-01-02T10:00:00Z  /join\n"
       "  buy     -                     -    \n"
       "  -       -                     -    \n"
       "  -       -                     -    \n",
       ""},
      {"list of a bare array", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", R"([{"eventName":"a\tb"}])",
       "Events\n  Event  Created  URL\n  -----  -------  ---\n  a\\tb   -        -  \n", ""},
      {"list with empty data", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", R"({"data":[],"count":0})",
       "Events\n  (no results)\n", ""},
      {"list with a query after the page",
       with({"list", "--query", "sign up", "--page-size=-5", "--page", "0"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=0&pageSize=-5&query=sign+up", "[]",
       "Events\n  (no results)\n", ""},
      {"series with the default unit: a time as text, a count as JSON", with({"series"}, k_january),
       "/api/websites/w1/events/series?" + k_january_pairs + "&unit=day",
       R"([{"x":"2024-01-01","y":12},{"x":5,"y":"12"},{"x":"2024-01-03","y":null},{"x":"c","y":{"b":1,"a":[2]}},)"
       R"("odd",3,{}])",
       "Event Series\n"
       "  Time        Count          \n"
       "  ----------  ---------------\n"
       "  2024-01-01  12             \n"
       "  -           \"12\"           \n"
       "  2024-01-03  null           \n"
       "  c           {\"a\":[2],\"b\":1}\n"
       "  -           -              \n"
       "  -           -              \n"
       "  -           -              \n",
       ""},
      {"series with a time zone", with({"series", "--tz", "Europe/Paris", "--unit", "hour"}, k_january),
       "/api/websites/w1/events/series?" + k_january_pairs + "&unit=hour&timezone=Europe%2FParis", "[]",
       "Event Series\n  (no results)\n", ""},
      {"data list with an event", with({"data", "list", "--event", "signup", "--page", "2"}, k_january),
       "/api/websites/w1/event-data/events?" + k_january_pairs + "&event=signup&page=2&pageSize=25",
       R"([{"eventName":"signup","total":3}])",
       "Event Data\n  eventName  total\n  ---------  -----\n  signup     3    \n", ""},
      {"data list without an event", with({"data", "list"}, k_january),
       "/api/websites/w1/event-data/events?" + k_january_pairs + "&page=1&pageSize=25", R"({"data":[],"count":0})",
       "Event Data\n  count: 0\n  data: []\n", ""},
      {"data fields", with({"data", "fields"}, k_january), "/api/websites/w1/event-data/fields?" + k_january_pairs,
       R"(["plan","price"])", "Event Data Fields\n  \"plan\"\n  \"price\"\n", ""},
      {"data fields as rows", with({"data", "fields"}, k_january),
       "/api/websites/w1/event-data/fields?" + k_january_pairs, R"([{"propertyName":"plan","total":2}])",
       "Event Data Fields\n  propertyName  total\n  ------------  -----\n  plan          2    \n", ""},
      {"data properties", with({"data", "properties"}, k_january),
       "/api/websites/w1/event-data/properties?" + k_january_pairs, "[]", "Event Data Properties\n[]\n", ""},
      {"data values", with({"data", "values", "--property-name", "plan", "--event", "signup"}, k_january),
       "/api/websites/w1/event-data/values?" + k_january_pairs + "&eventName=signup&propertyName=plan",
       R"([{"value":"pro","total":2}])", "Event Data Values\n  total  value\n  -----  -----\n  2      pro  \n", ""},
      {"data stats", with({"data", "stats"}, k_january), "/api/websites/w1/event-data/stats?" + k_january_pairs,
       R"({"events":3,"fields":null,"properties":[1]})", "Event Data Stats\n  events: 3\n  properties: [1]\n", ""},
      {"data get",
       {"data", "get", "e 1/2"},
       "/api/websites/w1/event-data/e%201%2F2?",
       R"("just text")",
       "Event Data\n\"just text\"\n",
       ""},
      {"data get of null", {"data", "get", "e1"}, "/api/websites/w1/event-data/e1?", "null", "Event Data\nnull\n", ""},
  };
  // No RunOptions are given, so the range pairs come from k_january alone.
  check(cases);
}

// The clock is fixed at 1710084030123 ms, and with no dates given the range is the 24 hours ending
// there. A --period overrides -s, even an unparsable one, and a lone -e is dropped rather than
// moving the default end.
TEST_F(EventsCommands, RangesComeFromTheClockAndKeysKeepTheirOrder) {
  // 1709997630123 is the clock minus 86400000 ms, and the end is the clock itself, milliseconds
  // included.
  const std::string last_24h = "startAt=1709997630123&endAt=1710084030123";
  // --period 1d starts at 1709942400000, which is midnight UTC one day before the clock's own day
  // (1710028800000 − 86400000). It ends at the clock with its milliseconds cut, 1710084030000. -s
  // 2024-01-01 alone ends at the unrounded clock. The unit ' HOUR' is sent as given, its space as
  // '+', and '&' in a query becomes %26.
  const std::vector<Case> cases = {
      {"list with defaults",
       {"list"},
       "/api/websites/w1/events?" + last_24h + "&page=1&pageSize=25",
       "[]",
       "Events\n  (no results)\n",
       ""},
      {"list, period wins and query comes last",
       {"list", "-s", "bad", "--period", "1d", "--query", "a b&c", "--page=-1", "--page-size", "0"},
       "/api/websites/w1/events?startAt=1709942400000&endAt=1710084030000&page=-1&pageSize=0&query=a+b%26c",
       "[]",
       "Events\n  (no results)\n",
       ""},
      {"series with defaults",
       {"series"},
       "/api/websites/w1/events/series?" + last_24h + "&unit=day",
       "[]",
       "Event Series\n  (no results)\n",
       ""},
      {"series with a time zone",
       {"series", "-s", "2024-01-01", "--unit", " HOUR", "--tz", "Europe/Paris"},
       "/api/websites/w1/events/series?startAt=1704067200000&endAt=1710084030123&unit=+HOUR&timezone=Europe%2FParis",
       "[]",
       "Event Series\n  (no results)\n",
       ""},
      {"data list with an event",
       {"data", "list", "--event", "signup", "--page", "2", "--page-size", "50"},
       "/api/websites/w1/event-data/events?" + last_24h + "&event=signup&page=2&pageSize=50",
       "[]",
       "Event Data\n[]\n",
       ""},
      {"data list without an event",
       {"data", "list"},
       "/api/websites/w1/event-data/events?" + last_24h + "&page=1&pageSize=25",
       "[]",
       "Event Data\n[]\n",
       ""},
      {"data fields",
       {"data", "fields", "-s", "2024-01-01", "-e", "2024-01-31"},
       "/api/websites/w1/event-data/fields?startAt=1704067200000&endAt=1706659200000",
       "[]",
       "Event Data Fields\n[]\n",
       ""},
      {"data properties",
       {"data", "properties"},
       "/api/websites/w1/event-data/properties?" + last_24h,
       "[]",
       "Event Data Properties\n[]\n",
       ""},
      {"data values",
       {"data", "values", "--event", "signup", "--property-name", "plan"},
       "/api/websites/w1/event-data/values?" + last_24h + "&eventName=signup&propertyName=plan",
       "[]",
       "Event Data Values\n[]\n",
       ""},
      {"data stats, an end alone is ignored",
       {"data", "stats", "-e", "2020-01-01"},
       "/api/websites/w1/event-data/stats?" + last_24h,
       "[]",
       "Event Data Stats\n[]\n",
       ""},
      {"data get", {"data", "get", "e 1"}, "/api/websites/w1/event-data/e%201?", "[]", "Event Data\n[]\n", ""},
  };
  // 2024-03-10T15:20:30.123Z.
  check(cases, {}, RunOptions{.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1710084030123))});
}

// Some answers have no table: null, a text, an object without a data array, or series rows wrapped
// in a data object. Without --json these get only their heading on standard error, while the
// answer goes to standard output as indented JSON with keys sorted.
TEST_F(EventsCommands, AnswersWithoutATableGoToStandardOutputAsJson) {
  const std::vector<Case> cases = {
      {"list without data", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", R"({"total":0})", "Events\n",
       "{\n  \"total\": 0\n}\n"},
      {"list whose data is an object", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", R"({"data":{"b":1,"a":2}})", "Events\n",
       "{\n  \"data\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}\n"},
      {"list of null", with({"list"}, k_january), "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25",
       "null", "Events\n", "null\n"},
      {"list of a text", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", R"("busy")", "Events\n", "\"busy\"\n"},
      {"series wrapped in data", with({"series"}, k_january),
       "/api/websites/w1/events/series?" + k_january_pairs + "&unit=day", R"({"data":[{"x":"a","y":1}]})",
       "Event Series\n", "{\n  \"data\": [\n    {\n      \"x\": \"a\",\n      \"y\": 1\n    }\n  ]\n}\n"},
  };
  check(cases);
}

// With --json appended after the subcommand arguments, standard error stays empty. Standard output
// holds the answer alone, re-indented by two spaces with keys sorted, whether or not it would have
// made a table.
TEST_F(EventsCommands, JsonPrintsOnlyTheAnswer) {
  const std::vector<Case> cases = {
      {"list", with({"list"}, k_january), "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25",
       R"({"data":[{"url":"/","eventName":"a"}],"count":1})", "",
       "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"eventName\": \"a\",\n      \"url\": \"/\"\n    }\n  ]\n}\n"},
      {"list of no table, a text beyond ASCII as it is", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", R"({"z":[],"a":{"y":1,"b":"\u00e9"}})", "",
       "{\n  \"a\": {\n    \"b\": \"\xC3\xA9\",\n    \"y\": 1\n  },\n  \"z\": []\n}\n"},
      {"series", with({"series"}, k_january), "/api/websites/w1/events/series?" + k_january_pairs + "&unit=day", "[]",
       "", "[]\n"},
      {"data list", with({"data", "list"}, k_january),
       "/api/websites/w1/event-data/events?" + k_january_pairs + "&page=1&pageSize=25", "7", "", "7\n"},
      {"data fields", with({"data", "fields"}, k_january), "/api/websites/w1/event-data/fields?" + k_january_pairs,
       R"(["a"])", "", "[\n  \"a\"\n]\n"},
      {"data properties", with({"data", "properties"}, k_january),
       "/api/websites/w1/event-data/properties?" + k_january_pairs, "{}", "", "{}\n"},
      {"data values", with({"data", "values", "--event", "e", "--property-name", "p"}, k_january),
       "/api/websites/w1/event-data/values?" + k_january_pairs + "&eventName=e&propertyName=p", "null", "", "null\n"},
      {"data stats", with({"data", "stats"}, k_january), "/api/websites/w1/event-data/stats?" + k_january_pairs,
       R"({"b":null,"a":true})", "", "{\n  \"a\": true,\n  \"b\": null\n}\n"},
      {"data get", {"data", "get", "e1"}, "/api/websites/w1/event-data/e1?", R"("x")", "", "\"x\"\n"},
  };
  check(cases, {"--json"});
}

// When standard output is a terminal, the heading gets bold-underline escapes, the column headings
// bold and the rule dim, each ending with a reset. Data rows stay plain.
TEST_F(EventsCommands, HeadingsAndTablesInColourOnATerminal) {
  const std::vector<Case> cases = {
      {"list", with({"list"}, k_january), "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25",
       R"([{"eventName":"a","createdAt":"t","url":"/"}])",
       "\x1b[1;4mEvents\x1b[0m\n"
       "  \x1b[1mEvent  Created  URL\x1b[0m\n"
       "  \x1b[2m-----  -------  ---\x1b[0m\n"
       "  a      t        /  \n",
       ""},
  };
  // stdout_tty alone turns colour on, though the coloured table is expected on standard error.
  check(cases, {}, RunOptions{.stdout_tty = true});
}

// Each failure ends with status 1 and its report. A reply body that is empty or cut short fails in
// the JSON parser, whose message gives the column where input ran out: 0 for nothing, 3 after
// '[1,'.
TEST_F(EventsCommands, FailuresEndWithTheReportAndStatusOne) {
  // A 401 maps to 'Not authenticated', while a 404 with a message field reports the status, its
  // reason phrase and that message. Period 7w fails as a date, xd fails as a relative date, and a
  // month of 13 is refused. Cases without a route fail on their dates alone.
  const std::vector<FailureCase> cases = {
      {.name = "401",
       .args = with({"list"}, k_january),
       .route = "/api/websites/w1/events",
       .status = 401,
       .want = "Not authenticated"},
      {.name = "404 with a message",
       .args = {"data", "get", "e9"},
       .route = "/api/websites/w1/event-data/e9",
       .status = 404,
       .reply = R"({"message":"Event not found"})",
       .want = "API error (404 Not Found): Event not found"},
      {.name = "bad JSON",
       .args = with({"series"}, k_january),
       .route = "/api/websites/w1/events/series",
       .reply = "[1,",
       .want = "EOF while parsing a value at line 1 column 3"},
      {.name = "empty body",
       .args = with({"data", "stats"}, k_january),
       .route = "/api/websites/w1/event-data/stats",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "bad period", .args = {"list", "--period", "7w"}, .want = "Cannot parse date: 7w"},
      {.name = "a period that is no relative date",
       .args = {"list", "--period", "xd"},
       .want = "Invalid relative date: xd"},
      {.name = "bad data start",
       .args = {"data", "fields", "-s", "2024-13-01"},
       .want = "Cannot parse date: 2024-13-01"},
      {.name = "404 to data values",
       .args = {"data", "values", "--event", "e", "--property-name", "p"},
       .route = "/api/websites/w1/event-data/values",
       .status = 404,
       .reply = R"({"message":"Event not found"})",
       .want = "API error (404 Not Found): Event not found"},
  };
  // Same prefix as check(); failures get no extra arguments.
  check_failures(server, {"--url", server.url(), "--token", "t0k", "-w", "w1", "events"}, cases);
}

// Parsing alone decides these two runs: both exit with status 2.
TEST_F(EventsCommands, ANegativePageNeedsTheEqualsForm) {
  // '--page -1' reads -1 as an option rather than a value, so only --page=-1, used in the clock
  // test, carries a negative page.
  const RunResult separate = events({"list", "--page", "-1"});
  EXPECT_EQ(separate.exit_code, 2) << separate;
  EXPECT_EQ(separate.out, "");
  // --event is accepted by data list and data values but not by data fields.
  const RunResult wrong_option = events({"data", "fields", "--event", "signup"});
  EXPECT_EQ(wrong_option.exit_code, 2) << wrong_option;
  // The request log covers both runs, so either one reaching the server would fail this.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vaxtel::test

// The events subcommands in-process (parse, dispatch, print) against the loopback server: the query
// pairs each sends, headings and tables, answers shown as JSON instead of a table, --json
// documents and failures.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

// Run options name only what they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

// -s 2024-01-01 -e 2024-01-31.
const std::vector<std::string> k_january = {"-s", "2024-01-01", "-e", "2024-01-31"};
const std::string k_january_pairs = "startAt=1704067200000&endAt=1706659200000";

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct Case {
  std::string name;
  std::vector<std::string> args;  // after "events"
  std::string route;              // path and exact query
  std::string reply;
  std::string want_err;
  std::string want_out;
};

class EventsE2e : public FakeServerTest {
 protected:
  // vaxtel with the server, a token and the website `website`, then "events" and `args`.
  RunResult events(const std::vector<std::string>& args, RunOptions opts = {}, const std::string& website = "w1") {
    return run_in_process(with({"--url", server.url(), "--token", "t0k", "-w", website, "events"}, args), opts);
  }

  // Runs each case against its own route and compares both streams; exit status 0.
  void check(const std::vector<Case>& cases, const std::vector<std::string>& extra = {}, RunOptions opts = {}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      server.on("GET", c.route).with_header("Authorization", "Bearer t0k").reply(200, c.reply);
      const RunResult r = events(with(c.args, extra), opts);
      EXPECT_EQ(r.exit_code, 0) << r;
      EXPECT_EQ(r.err, c.want_err);
      EXPECT_EQ(r.out, c.want_out);
    }
  }
};

TEST_F(EventsE2e, EachSubcommandSendsItsPairsAndPrintsItsAnswer) {
  const std::string two_events =
      R"({"count":2,"data":[{"eventName":"signup","createdAt":"2024-01-02T10:00:00Z","url":"/join"},)"
      R"({"eventName":"buy","createdAt":null,"url":7}]})";
  const std::vector<Case> cases = {
      {"list with the default page", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", two_events,
       "Events\n"
       "  Event   Created               URL  \n"
       "  ------  --------------------  -----\n"
       "  signup  2024-01-02T10:00:00Z  /join\n"
       "  buy     -                     -    \n",
       ""},
      {"list with a query after the page",
       with({"list", "--query", "sign up", "--page-size=-5", "--page", "0"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=0&pageSize=-5&query=sign+up", "[]",
       "Events\n  (no results)\n", ""},
      {"series with the default unit", with({"series"}, k_january),
       "/api/websites/w1/events/series?" + k_january_pairs + "&unit=day",
       R"([{"x":"2024-01-01","y":12},{"x":5,"y":"12"},{"x":"2024-01-03","y":null},"odd"])",
       "Event Series\n"
       "  Time        Count\n"
       "  ----------  -----\n"
       "  2024-01-01  12   \n"
       "  -           \"12\" \n"
       "  2024-01-03  null \n"
       "  -           -    \n",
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
      {"data properties", with({"data", "properties"}, k_january),
       "/api/websites/w1/event-data/properties?" + k_january_pairs, "[]", "Event Data Properties\n[]\n", ""},
      {"data values", with({"data", "values", "--property-name", "plan", "--event", "signup"}, k_january),
       "/api/websites/w1/event-data/values?" + k_january_pairs + "&eventName=signup&propertyName=plan",
       R"([{"value":"pro","total":2}])", "Event Data Values\n  total  value\n  -----  -----\n  2      pro  \n", ""},
      {"data stats", with({"data", "stats"}, k_january), "/api/websites/w1/event-data/stats?" + k_january_pairs,
       R"({"events":3,"fields":null})", "Event Data Stats\n  events: 3\n", ""},
      {"data get", {"data", "get", "e 1/2"}, "/api/websites/w1/event-data/e%201%2F2?", R"("just text")",
       "Event Data\n\"just text\"\n", ""},
  };
  check(cases);
}

TEST_F(EventsE2e, AnswersWithoutATableGoToStandardOutputAsJson) {
  const std::vector<Case> cases = {
      {"list without data", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", R"({"total":0})", "Events\n",
       "{\n  \"total\": 0\n}\n"},
      {"list whose data is an object", with({"list"}, k_january),
       "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25", R"({"data":{"b":1,"a":2}})",
       "Events\n", "{\n  \"data\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}\n"},
      {"list of null", with({"list"}, k_january), "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25",
       "null", "Events\n", "null\n"},
      {"series wrapped in data", with({"series"}, k_january),
       "/api/websites/w1/events/series?" + k_january_pairs + "&unit=day", R"({"data":[{"x":"a","y":1}]})",
       "Event Series\n", "{\n  \"data\": [\n    {\n      \"x\": \"a\",\n      \"y\": 1\n    }\n  ]\n}\n"},
  };
  check(cases);
}

TEST_F(EventsE2e, JsonPrintsOnlyTheAnswer) {
  const std::vector<Case> cases = {
      {"list", with({"list"}, k_january), "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25",
       R"({"data":[{"url":"/","eventName":"a"}],"count":1})", "",
       "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"eventName\": \"a\",\n      \"url\": \"/\"\n    }\n  ]\n}\n"},
      {"series", with({"series"}, k_january), "/api/websites/w1/events/series?" + k_january_pairs + "&unit=day",
       "[]", "", "[]\n"},
      {"data list", with({"data", "list"}, k_january),
       "/api/websites/w1/event-data/events?" + k_january_pairs + "&page=1&pageSize=25", "7", "", "7\n"},
      {"data fields", with({"data", "fields"}, k_january), "/api/websites/w1/event-data/fields?" + k_january_pairs,
       R"(["a"])", "", "[\n  \"a\"\n]\n"},
      {"data properties", with({"data", "properties"}, k_january),
       "/api/websites/w1/event-data/properties?" + k_january_pairs, "{}", "", "{}\n"},
      {"data values", with({"data", "values", "--event", "e", "--property-name", "p"}, k_january),
       "/api/websites/w1/event-data/values?" + k_january_pairs + "&eventName=e&propertyName=p", "null", "",
       "null\n"},
      {"data stats", with({"data", "stats"}, k_january), "/api/websites/w1/event-data/stats?" + k_january_pairs,
       R"({"b":null,"a":true})", "", "{\n  \"a\": true,\n  \"b\": null\n}\n"},
      {"data get", {"data", "get", "e1"}, "/api/websites/w1/event-data/e1?", R"("x")", "", "\"x\"\n"},
  };
  check(cases, {"--json"});
}

TEST_F(EventsE2e, HeadingsAndTablesInColourOnATerminal) {
  const std::vector<Case> cases = {
      {"list", with({"list"}, k_january), "/api/websites/w1/events?" + k_january_pairs + "&page=1&pageSize=25",
       R"([{"eventName":"a","createdAt":"t","url":"/"}])",
       "\x1b[1;4mEvents\x1b[0m\n"
       "  \x1b[1mEvent  Created  URL\x1b[0m\n"
       "  \x1b[2m-----  -------  ---\x1b[0m\n"
       "  a      t        /  \n",
       ""},
  };
  check(cases, {}, RunOptions{.stdout_tty = true});
}

TEST_F(EventsE2e, FailuresEndWithTheReportAndStatusOne) {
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
      {"401", with({"list"}, k_january), "w1", "/api/websites/w1/events", 401, "", "Not authenticated"},
      {"404 with a message", {"data", "get", "e9"}, "w1", "/api/websites/w1/event-data/e9", 404,
       R"({"message":"Event not found"})", "API error (404 Not Found): Event not found"},
      {"bad JSON", with({"series"}, k_january), "w1", "/api/websites/w1/events/series", 200, "[1,",
       "EOF while parsing a value at line 1 column 3"},
      {"empty body", with({"data", "stats"}, k_january), "w1", "/api/websites/w1/event-data/stats", 200, "",
       "EOF while parsing a value at line 1 column 0"},
      {"dot-dot event id", {"data", "get", ".."}, "w1", "", 0, "", "Invalid id: \"..\""},
      {"dot website", with({"data", "fields"}, k_january), ".", "", 0, "", "Invalid id: \".\""},
      {"bad period", {"list", "--period", "7w"}, "w1", "", 0, "", "Cannot parse date: 7w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t sent_before = server.requests().size();
    if (!c.path.empty()) server.on("GET", c.path).reply(c.status, c.reply).times(2);
    const RunResult human = events(c.args, {}, c.website);
    EXPECT_EQ(human.exit_code, 1) << human;
    EXPECT_EQ(human.err, c.want + "\n");
    EXPECT_EQ(human.out, "");
    const RunResult json = events(with(c.args, {"--json"}), {}, c.website);
    EXPECT_EQ(json.exit_code, 1) << json;
    EXPECT_EQ(json.err, "");
    const nlohmann::json report = {{"error", c.want}};
    EXPECT_EQ(json.out, report.dump() + "\n");
    if (c.path.empty()) {
      EXPECT_EQ(server.requests().size(), sent_before) << "a request was sent";
    }
  }
}

TEST_F(EventsE2e, ANegativePageNeedsTheEqualsForm) {
  const RunResult separate = events({"list", "--page", "-1"});
  EXPECT_EQ(separate.exit_code, 2) << separate;
  EXPECT_EQ(separate.out, "");
  const RunResult wrong_option = events({"data", "fields", "--event", "signup"});
  EXPECT_EQ(wrong_option.exit_code, 2) << wrong_option;
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vaxtel::test

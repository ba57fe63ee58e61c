// The events command in-process: time ranges read from a fixed clock, the cells of the
// event and series tables, the answers they cannot tabulate, and failures.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/command_outcome.hpp"

#include "cli/commands/events.hpp"
#include "tests/support/fake_server.hpp"

// Records name only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::cli {
namespace {

using namespace std::chrono_literals;

// 2024-03-10T15:20:30.123Z.
const auto k_now = std::chrono::system_clock::time_point(1710084030123ms);
// Twenty-four hours back from the fixed clock: 1710084030123 - 86400000 = 1709997630123, so a view
// given no start, end or period asks for this range, with the clock's milliseconds kept.
const std::string k_last_24h = "startAt=1709997630123&endAt=1710084030123";

// Each test drives a command in-process against the fake server, with the clock pinned to k_now so
// every time range in a route is exact.
class EventsCommandTest : public test::FakeServerTest {
 protected:
  // Both streams are cleared first, so each call's expected text covers only that run. The website
  // defaults to w1, which every route below names.
  Result<void, CliError> run(const EventsCommand& command, OutputMode mode = OutputMode::Human,
                             std::string_view website = "w1") {
    out.str("");
    err.str("");
    // Colour is off so no escape codes enter the compared text.
    Output output(out, err, Style(Colour::Off), mode);
    return testing::run_command(command, output,
                                {.client = client, .website = std::string(website), .now = [] { return k_now; }});
  }

  // The client sends this key, and the routes in the first test accept only a request that carries
  // it in the header.
  api::ApiClient client = api::new_client_with_api_key(server.url(), "k3y");
  std::ostringstream out;
  std::ostringstream err;
};

// A route holds its exact query, so a request with a different range, key or key order finds no
// reply and the run fails.
TEST_F(EventsCommandTest, EachViewSendsItsRangeAndKeysInOrder) {
  struct Case {
    std::string name;
    EventsCommand command;
    std::string route;  // with the exact query
  };
  // Worked values: the period 1d beats the unparsable start, giving endAt as the clock without its
  // milliseconds and startAt as the UTC midnight that begins the day before the clock's day. Page
  // -1 and size 0 pass through unchecked, and the unit " HOUR" is sent as +HOUR with its case and
  // space kept. The end date 2024-01-31 becomes its own midnight, 1706659200000, not the end of
  // that day. An end given without a start leaves the default range, and the id "e 1" is
  // percent-encoded in the path with nothing after the ?.
  const std::vector<Case> cases = {
      {"list with defaults", EventsList{.page = 1, .page_size = 25},
       "/api/websites/w1/events?" + k_last_24h + "&page=1&pageSize=25"},
      {"list, period wins and query comes last",
       EventsList{.start = "bad", .period = "1d", .query = "a b&c", .page = -1, .page_size = 0},
       "/api/websites/w1/events?startAt=1709942400000&endAt=1710084030000&page=-1&pageSize=0&query=a+b%26c"},
      {"series with defaults", EventsSeries{.unit = "day"},
       "/api/websites/w1/events/series?" + k_last_24h + "&unit=day"},
      {"series with a time zone", EventsSeries{.start = "2024-01-01", .unit = " HOUR", .tz = "Europe/Paris"},
       "/api/websites/w1/events/series?startAt=1704067200000&endAt=1710084030123&unit=+HOUR&timezone=Europe%2FParis"},
      {"data list with an event", EventDataCommand{EventDataList{.event = "signup", .page = 2, .page_size = 50}},
       "/api/websites/w1/event-data/events?" + k_last_24h + "&event=signup&page=2&pageSize=50"},
      {"data list without an event", EventDataCommand{EventDataList{.page = 1, .page_size = 25}},
       "/api/websites/w1/event-data/events?" + k_last_24h + "&page=1&pageSize=25"},
      {"data fields", EventDataCommand{EventDataFields{.start = "2024-01-01", .end = "2024-01-31"}},
       "/api/websites/w1/event-data/fields?startAt=1704067200000&endAt=1706659200000"},
      {"data properties", EventDataCommand{EventDataProperties{}},
       "/api/websites/w1/event-data/properties?" + k_last_24h},
      {"data values", EventDataCommand{EventDataValues{.event = "signup", .property_name = "plan"}},
       "/api/websites/w1/event-data/values?" + k_last_24h + "&eventName=signup&propertyName=plan"},
      {"data stats, an end alone is ignored", EventDataCommand{EventDataStats{.end = "2020-01-01"}},
       "/api/websites/w1/event-data/stats?" + k_last_24h},
      {"data get", EventDataCommand{EventDataGet{"e 1"}}, "/api/websites/w1/event-data/e%201?"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE names the case in any failure, since the loop body is shared.
    SCOPED_TRACE(c.name);
    // One reply is registered per case, and the header rule also checks that the API key reaches
    // each view.
    server.on("GET", c.route).with_header("x-vaxtel-api-key", "k3y").reply(200, "[]");
    auto got = run(c.command);
    // The streamed message is built only when the expectation fails, so error() is read only on a
    // failed result.
    EXPECT_TRUE(got) << cli_error_to_string(got.error());
  }
}

// Human output goes to the error stream. An answer with no table shape leaves only its heading
// there, and the answer itself goes to standard output as indented JSON.
TEST_F(EventsCommandTest, TablesTakeTheirCellsByKind) {
  struct Case {
    std::string name;
    EventsCommand command;
    std::string path;
    std::string reply;
    // Heading and table text written to the error stream.
    std::string want_err;
    // JSON written to standard output when the answer can't be tabulated.
    std::string want_out;
  };
  const EventsCommand list = EventsList{.page = 1, .page_size = 25};
  const EventsCommand series = EventsSeries{.unit = "day"};
  // In list rows, a cell that is not a string prints as -, a row that is not an object is all
  // dashes, and the count is not shown. Each column is as wide as its widest cell or header, with
  // the last one padded too. Series rows take x only as a string but print any y, strings in
  // quotes and objects compactly with keys sorted. A data object prints key: value lines, dropping
  // null members.
  const std::vector<Case> cases = {
      {"list rows from data", list, "/api/websites/w1/events",
       R"({"count":9,"data":[{"eventName":"signup","createdAt":null,"url":3},)"
       R"({"eventName":"buy","createdAt":"2024-01-01T10:00:00Z","url":"/p"},"x",{"url":["/a"]}]})",
       "Events\n"
       "  Event   Created               URL\n"
       "  ------  --------------------  ---\n"
       "  signup  -                     -  \n"
       "  buy     2024-01-01T10:00:00Z  /p \n"
       "  -       -                     -  \n"
       "  -       -                     -  \n",
       ""},
      {"list of a bare array", list, "/api/websites/w1/events", R"([{"eventName":"a\tb"}])",
       "Events\n  Event  Created  URL\n  -----  -------  ---\n  a\\tb   -        -  \n", ""},
      {"list with empty data", list, "/api/websites/w1/events", R"({"data":[],"count":0})",
       "Events\n  (no results)\n", ""},
      {"list without data", list, "/api/websites/w1/events", R"({"count":0})", "Events\n",
       "{\n  \"count\": 0\n}\n"},
      {"list whose data is an object", list, "/api/websites/w1/events", R"({"data":{"a":1}})", "Events\n",
       "{\n  \"data\": {\n    \"a\": 1\n  }\n}\n"},
      {"list of a string", list, "/api/websites/w1/events", R"("busy")", "Events\n", "\"busy\"\n"},
      {"series cells", series, "/api/websites/w1/events/series",
       R"([{"x":"2024-01-01","y":12},{"x":5,"y":"12"},{"x":"b","y":null},{"x":"c","y":{"b":1,"a":[2]}},3,"s",{}])",
       "Event Series\n"
       "  Time        Count          \n"
       "  ----------  ---------------\n"
       "  2024-01-01  12             \n"
       "  -           \"12\"           \n"
       "  b           null           \n"
       "  c           {\"a\":[2],\"b\":1}\n"
       "  -           -              \n"
       "  -           -              \n"
       "  -           -              \n",
       ""},
      {"series wrapped in data is not searched", series, "/api/websites/w1/events/series",
       R"({"data":[{"x":"a","y":1}]})", "Event Series\n",
       "{\n  \"data\": [\n    {\n      \"x\": \"a\",\n      \"y\": 1\n    }\n  ]\n}\n"},
      {"series empty", series, "/api/websites/w1/events/series", "[]", "Event Series\n  (no results)\n", ""},
      {"data view of any shape", EventDataCommand{EventDataStats{}}, "/api/websites/w1/event-data/stats",
       R"({"events":3,"fields":null,"properties":[1]})", "Event Data Stats\n  events: 3\n  properties: [1]\n", ""},
      {"data view of rows", EventDataCommand{EventDataFields{}}, "/api/websites/w1/event-data/fields",
       R"([{"propertyName":"plan","total":2}])",
       "Event Data Fields\n  propertyName  total\n  ------------  -----\n  plan          2    \n", ""},
      {"data view of null", EventDataCommand{EventDataGet{"e1"}}, "/api/websites/w1/event-data/e1", "null",
       "Event Data\nnull\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The path is given without a query; the ranges are covered by the first test.
    server.on("GET", c.path).reply(200, c.reply);
    auto got = run(c.command);
    // ASSERT stops this case before output from a failed run is compared.
    ASSERT_TRUE(got) << cli_error_to_string(got.error());
    EXPECT_EQ(err.str(), c.want_err);
    EXPECT_EQ(out.str(), c.want_out);
  }
}

TEST_F(EventsCommandTest, JsonModeWritesOnlyTheAnswer) {
  server.on("GET", "/api/websites/w1/events").reply(200, R"({"z":[],"a":{"y":1,"b":"\u00e9"}})");
  auto got = run(EventsList{.page = 1, .page_size = 25}, OutputMode::Json);
  ASSERT_TRUE(got) << cli_error_to_string(got.error());
  EXPECT_EQ(out.str(), "{\n  \"a\": {\n    \"b\": \"\xC3\xA9\",\n    \"y\": 1\n  },\n  \"z\": []\n}\n");
  EXPECT_EQ(err.str(), "");
}

// Each case fails while the command is read: bad dates, an empty website, and an event id that is
// empty, . or .. are all refused.
TEST_F(EventsCommandTest, FailuresPrintNothing) {
  struct Case {
    std::string name;
    EventsCommand command;
    std::string website;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"bad period", EventsList{.period = "xd"}, "w1", "Invalid relative date: xd"},
      {"bad data start", EventDataCommand{EventDataFields{.start = "2024-13-01"}}, "w1", "Cannot parse date: 2024-13-01"},
      {"empty website", EventsSeries{.unit = "day"}, "", "Invalid id: \"\""},
      {"dot event id", EventDataCommand{EventDataGet{"."}}, "w1", "Invalid id: \".\""},
      {"dot-dot event id", EventDataCommand{EventDataGet{".."}}, "w1", "Invalid id: \"..\""},
      {"empty event id", EventDataCommand{EventDataGet{""}}, "w1", "Invalid id: \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = run(c.command, OutputMode::Human, c.website);
    ASSERT_FALSE(got);
    EXPECT_EQ(cli_error_to_string(got.error()), c.want);
    // Both streams are joined so one check covers both.
    EXPECT_EQ(out.str() + err.str(), "");
  }
  // Proves the six failures above never reached the server.
  EXPECT_TRUE(server.requests().empty());

  // A server error, by contrast, comes back as an Api error carrying the status and the answer's
  // message.
  server.on("GET", "/api/websites/w1/event-data/values").reply(404, R"({"message":"Event not found"})");
  auto missing = run(EventDataCommand{EventDataValues{.event = "e", .property_name = "p"}});
  ASSERT_FALSE(missing);
  // get_if returns null unless the error is of the Api kind.
  ASSERT_NE(missing.error().get_if<CliError::Api>(), nullptr);
  EXPECT_EQ(cli_error_to_string(missing.error()), "API error (404 Not Found): Event not found");
  EXPECT_EQ(out.str() + err.str(), "");
}

}  // namespace
}  // namespace vaxtel::cli

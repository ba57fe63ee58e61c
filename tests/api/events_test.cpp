// The events calls against the loopback server: each path with its query, the two ids of
// the event-data lookup, untyped answers and failures.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/events.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

using nlohmann::json;

// Each test gets the fake server's `server` and a client pointed at it with the token "t0k", which
// is why every route below expects the header "Bearer t0k".
class EventsCallsTest : public test::FakeServerTest {
 protected:
  ApiClient client = new_client_with_token(server.url(), "t0k");
};

// The bounds "1" and "2" come out as startAt=1&endAt=2 at the head of every query in the table.
const TimeRange k_range{"1", "2"};

// One list call: a trace name, a builder taking the website id, and the path and query the server
// must see for it.
struct ListCase {
  std::string name;
  std::function<Call<json>(std::string_view website_id)> call;
  // The space in "w 1" is sent as %20 inside the path.
  std::string path;   // for the website "w 1"
  // Order of parameters and their encoding are matched literally, so a space in a value must
  // appear as + here while the same space in the path is %20.
  std::string query;  // exactly as sent
};

// Built once and returned by reference, so both loops of the test walk the same cases in the same
// order.
const std::vector<ListCase>& list_cases() {
  static const std::vector<ListCase> cases = {
      {"events",
       [](auto w) {
         // Paging {3, 10} becomes page=3&pageSize=10, and the search "sign up" is added last as
         // query=sign+up.
         return events(w, {k_range, {{3, 10}, "sign up"}});
       },
       "/api/websites/w%201/events", "startAt=1&endAt=2&page=3&pageSize=10&query=sign+up"},
      {"events without a search",
       [](auto w) {
         // Empty paging falls back to page=1&pageSize=25, and with no search there is no query
         // parameter at all.
         return events(w, {k_range, {}});
       },
       "/api/websites/w%201/events", "startAt=1&endAt=2&page=1&pageSize=25"},
      {"series",
       [](auto w) {
         // The slash of "Europe/Oslo" is encoded as %2F inside the timezone value.
         return event_series(w, {k_range, "hour", "Europe/Oslo"});
       },
       "/api/websites/w%201/events/series", "startAt=1&endAt=2&unit=hour&timezone=Europe%2FOslo"},
      {"series without a zone",
       [](auto w) {
         // With no zone the timezone parameter is left out, not sent empty.
         return event_series(w, {k_range, "day", std::nullopt});
       },
       "/api/websites/w%201/events/series", "startAt=1&endAt=2&unit=day"},
      {"data events",
       [](auto w) {
         // The & and = of the event name are encoded as %26 and %3D, so they cannot split into
         // parameters of their own.
         return event_data_events(w, {k_range, "a&b=c", {2, 5}});
       },
       "/api/websites/w%201/event-data/events", "startAt=1&endAt=2&event=a%26b%3Dc&page=2&pageSize=5"},
      {"data events without an event",
       [](auto w) {
         return event_data_events(w, {k_range, std::nullopt, {}});
       },
       "/api/websites/w%201/event-data/events", "startAt=1&endAt=2&page=1&pageSize=25"},
      {"data fields", [](auto w) { return event_data_fields(w, k_range); }, "/api/websites/w%201/event-data/fields",
       "startAt=1&endAt=2"},
      {"data properties", [](auto w) { return event_data_properties(w, k_range); },
       "/api/websites/w%201/event-data/properties", "startAt=1&endAt=2"},
      {"data values",
       [](auto w) {
         // The event and property names go out as eventName and propertyName, in that order.
         return event_data_values(w, {k_range, "sign up", "plan"});
       },
       "/api/websites/w%201/event-data/values", "startAt=1&endAt=2&eventName=sign+up&propertyName=plan"},
      {"data stats", [](auto w) { return event_data_stats(w, k_range); }, "/api/websites/w%201/event-data/stats",
       "startAt=1&endAt=2"},
  };
  return cases;
}

// All routes are registered before any call, then each call is sent and must come back as the
// untyped answer.
TEST_F(EventsCallsTest, SendsEachCallToItsPathWithItsQueryInOrder) {
  for (const auto& c : list_cases()) {
    // The route key is path, "?" and query, so a call that orders or encodes its parameters
    // differently finds no route.
    server.on("GET", c.path + "?" + c.query)
        .with_header("Authorization", "Bearer t0k")
        .reply(200, R"({"data":[{"z":1,"a":"x"}],"count":1})");
  }
  for (const auto& c : list_cases()) {
    SCOPED_TRACE(c.name);
    auto got = send(client, c.call("w 1"));
    ASSERT_TRUE(got) << got.error().to_string();
    // The expected text lists the keys in another order than the reply; the values compare equal
    // because JSON objects compare by members, not by text.
    EXPECT_EQ(*got, json::parse(R"({"count":1,"data":[{"a":"x","z":1}]})"));
  }
}

// Both ids are path segments: "e/1?x" must be sent as e%2F1%3Fx so its slash and question mark
// stay inside the event segment.
TEST_F(EventsCallsTest, LooksUpOneEventByBothIdsWithoutAQuery) {
  // The route ends in "?" with nothing after it, matching a call that sends no query parameters.
  server.on("GET", "/api/websites/w1/event-data/e%2F1%3Fx?").reply(200, R"({"id":"e/1?x"})");
  auto got = send(client, event_data("w1", "e/1?x"));
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ((*got)["id"], "e/1?x");
}

// The error text a caller sees for each bad answer: 401 and 403 both read "Not authenticated"
// whatever the body says, a 404 carries the server's message, and a 200 whose body is not one JSON
// value fails with the parser's error.
TEST_F(EventsCallsTest, PassesFailuresOnUnchanged) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"401", 401, R"({"message":"expired"})", "Not authenticated"},
      {"403", 403, "", "Not authenticated"},
      {"404 with a message", 404, R"({"message":"Event not found"})", "API error (404 Not Found): Event not found"},
      {"empty 200", 200, "", "EOF while parsing a value at line 1 column 0"},
      {"text after the value", 200, "[] x", "trailing characters at line 1 column 4"},
  };
  // Each case gets its own event id, e0, e1 and so on, so one server holds all the routes at once.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.on("GET", std::string("/api/websites/w1/event-data/e") + std::to_string(i))
        .reply(cases[i].status, cases[i].body);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto got = send(client, event_data("w1", std::string("e") + std::to_string(i)));
    // Even a 200 status ends in a failure when the body cannot be read.
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string(), cases[i].want);
  }
}

}  // namespace
}  // namespace vaxtel::api

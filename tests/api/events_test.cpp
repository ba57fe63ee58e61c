// The events calls against the loopback server: each path with its pairs, the two ids of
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

class EventsCallsTest : public test::FakeServerTest {
 protected:
  ApiClient client = new_client_with_token(server.url(), "t0k");
};

using ListCall = ApiResult<json> (*)(const ApiClient&, std::string_view, const QueryPairs&);

struct ListCase {
  std::string name;
  ListCall call;
  std::string path;  // for the website "w 1"
};

const std::vector<ListCase>& list_cases() {
  static const std::vector<ListCase> cases = {
      {"events", &get_events, "/api/websites/w%201/events"},
      {"series", &get_event_series, "/api/websites/w%201/events/series"},
      {"data events", &get_event_data_events, "/api/websites/w%201/event-data/events"},
      {"data fields", &get_event_data_fields, "/api/websites/w%201/event-data/fields"},
      {"data properties", &get_event_data_properties, "/api/websites/w%201/event-data/properties"},
      {"data values", &get_event_data_values, "/api/websites/w%201/event-data/values"},
      {"data stats", &get_event_data_stats, "/api/websites/w%201/event-data/stats"},
  };
  return cases;
}

TEST_F(EventsCallsTest, SendsEachCallToItsPathWithThePairsInOrder) {
  const QueryPairs pairs = {{"startAt", "1"}, {"endAt", "2"}, {"eventName", "sign up"}, {"eventName", "a&b=c"}};
  for (const auto& c : list_cases()) {
    server.on("GET", c.path + "?startAt=1&endAt=2&eventName=sign+up&eventName=a%26b%3Dc")
        .with_header("Authorization", "Bearer t0k")
        .reply(200, R"({"data":[{"z":1,"a":"x"}],"count":1})");
  }
  for (const auto& c : list_cases()) {
    SCOPED_TRACE(c.name);
    auto got = c.call(client, "w 1", pairs);
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(*got, json::parse(R"({"count":1,"data":[{"a":"x","z":1}]})"));
  }
}

TEST_F(EventsCallsTest, AnEmptyListOfPairsSendsNoQuery) {
  for (const auto& c : list_cases()) server.on("GET", c.path + "?").reply(200, "[]");
  for (const auto& c : list_cases()) {
    SCOPED_TRACE(c.name);
    auto got = c.call(client, "w 1", {});
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(*got, json::array());
  }
}

TEST_F(EventsCallsTest, LooksUpOneEventByBothIdsWithoutAQuery) {
  server.on("GET", "/api/websites/w1/event-data/e%2F1%3Fx?").reply(200, R"({"id":"e/1?x"})");
  auto got = get_event_data(client, "w1", "e/1?x");
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ((*got)["id"], "e/1?x");
}

TEST_F(EventsCallsTest, RefusesIdsThatNameNothingWithNothingSent) {
  for (const std::string bad : {"", ".", ".."}) {
    const std::string want = "Invalid id: \"" + bad + "\"";
    for (const auto& c : list_cases()) {
      SCOPED_TRACE(c.name + " with website " + bad);
      auto got = c.call(client, bad, {{"startAt", "1"}});
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().to_string(), want);
    }
    SCOPED_TRACE("event " + bad);
    auto by_event = get_event_data(client, "w1", bad);
    ASSERT_FALSE(by_event);
    EXPECT_EQ(by_event.error().to_string(), want);
    auto by_website = get_event_data(client, bad, "e1");
    ASSERT_FALSE(by_website);
    EXPECT_EQ(by_website.error().to_string(), want);
  }
  EXPECT_TRUE(server.requests().empty());
}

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
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.on("GET", std::string("/api/websites/w1/event-data/e") + std::to_string(i))
        .reply(cases[i].status, cases[i].body);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto got = get_event_data(client, "w1", std::string("e") + std::to_string(i));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string(), cases[i].want);
  }
}

}  // namespace
}  // namespace vaxtel::api

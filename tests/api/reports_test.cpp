// The reports calls against the loopback server: each path with its query in order, the
// exact bodies (members sorted at every depth), ids as one path segment, and a deletion
// whose answer is not read.

#include "api/reports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/api/call_cases.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

using nlohmann::json;
using testing::CallCase;
using testing::expect_calls;

class ReportsCallsTest : public test::FakeServerTest {
 protected:
  // expect_calls below checks "Authorization: Bearer t0k" on the calls, matching this client's
  // token.
  ApiClient client = new_client_with_token(server.url(), "t0k");
};

TEST_F(ReportsCallsTest, SendsEachCallWithItsQueryAndBodyAsWritten) {
  // Members are unsorted at both depths, so the expected bodies show sorting inside arrays too:
  // z's inner object prints b before y, and a prints before z.
  const json nested = json::parse(R"({"z":[{"y":1,"b":2}],"a":null})");
  // Each case gives a builder, the expected method, the exact target and the exact body; create
  // bodies list their members alphabetically (name, parameters, type, websiteId), and missing
  // parameters become {}.
  const std::vector<CallCase> cases = {
      {"list",
       [] {
         // In the query value a space becomes "+" and "/" becomes %2F.
         return list_reports("w 1/x", {3, 100});
       },
       "GET", "/api/reports?websiteId=w+1%2Fx&page=3&pageSize=100", ""},
      {"list with zero and negative paging",
       [] {
         // Zero and negative paging are passed through unchanged.
         return list_reports("w1", {0, -5});
       },
       "GET", "/api/reports?websiteId=w1&page=0&pageSize=-5", ""},
      {"get", [] { return get_report("r/1?%"); }, "GET", "/api/reports/r%2F1%3F%25?", ""},
      {"create with parameters sorted inside",
       [&] { return create_report({.website_id = "w1", .type = "funnel", .name = "N \"q\"", .parameters = nested}); },
       "POST", "/api/reports?",
       R"({"name":"N \"q\"","parameters":{"a":null,"z":[{"b":2,"y":1}]},"type":"funnel","websiteId":"w1"})"},
      {"create without parameters", [] { return create_report({.website_id = "w1", .type = "", .name = ""}); }, "POST",
       "/api/reports?", R"({"name":"","parameters":{},"type":"","websiteId":"w1"})"},
      {"update with nothing", [] { return update_report("r1", {}); }, "POST", "/api/reports/r1?", "{}"},
      {"update the name", [] { return update_report("r 1", {.name = "New"}); }, "POST", "/api/reports/r%201?",
       R"({"name":"New"})"},
      {"update parameters to null", [] { return update_report("r1", {.parameters = json()}); }, "POST",
       "/api/reports/r1?", R"({"parameters":null})"},
      {"update both",
       [] {
         // An empty name is still sent, and the array keeps its element order; only object members
         // are sorted.
         return update_report("r1", {.name = "", .parameters = json::array({3, 1})});
       },
       "POST", "/api/reports/r1?", R"({"name":"","parameters":[3,1]})"},
      {"run an object", [&] { return execute_report("utm", nested); }, "POST", "/api/reports/utm?",
       R"({"a":null,"z":[{"b":2,"y":1}]})"},
      {"run a scalar", [] { return execute_report("goal", json("text")); }, "POST", "/api/reports/goal?", R"("text")"},
  };
  // The header name and value given here are the ones expected_calls checks on the calls in cases.
  expect_calls(server, client, "Authorization", "Bearer t0k", cases, R"({"b":1,"a":[2]})");
}

// Deletion succeeds or fails by status alone: a 200 body that is not JSON still succeeds, a 404
// gives the usual API error, and a 403 gives "Not authenticated".
TEST_F(ReportsCallsTest, DeletionSucceedsWithoutReadingTheAnswer) {
  server.on("DELETE", "/api/reports/a%2Fb?").with_header("Authorization", "Bearer t0k").reply(200, "not JSON at all");
  server.on("DELETE", "/api/reports/gone?").reply(404, R"({"message":"Report not found"})");
  server.on("DELETE", "/api/reports/locked?").reply(403, "");

  auto deleted = send(client, delete_report("a/b"));
  EXPECT_TRUE(deleted) << deleted.error().to_string();
  auto missing = send(client, delete_report("gone"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "API error (404 Not Found): Report not found");
  auto refused = send(client, delete_report("locked"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Not authenticated");
}

// A success answer must hold exactly one JSON value: an empty body fails at EOF, and in "[1] 2"
// the trailing 2 at column 5 fails it, even with status 201.
TEST_F(ReportsCallsTest, AnswersThatAreNotOneJsonValueFail) {
  server.on("GET", "/api/reports/empty").reply(200, "");
  server.on("POST", "/api/reports/journey").reply(201, "[1] 2");
  auto empty = send(client, get_report("empty"));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().to_string(), "EOF while parsing a value at line 1 column 0");
  auto run = send(client, execute_report("journey", json::object()));
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().to_string(), "trailing characters at line 1 column 5");
}

}  // namespace
}  // namespace vaxtel::api

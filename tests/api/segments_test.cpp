// The segments calls against the loopback server: both ids as path segments, the query in
// order, bodies in the records' member order with untyped values sorted inside, and a
// deletion whose answer is not read.

#include "api/segments.hpp"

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

class SegmentsCallsTest : public test::FakeServerTest {
 protected:
  // expect_calls below checks this key header on the calls.
  ApiClient client = new_client_with_api_key(server.url(), "k3y");
};

TEST_F(SegmentsCallsTest, SendsEachCallWithItsQueryAndBodyInMemberOrder) {
  // Unsorted at both depths; in the expected bodies only the inside of parameters is sorted.
  const json filters = json::parse(R"({"z":{"y":1,"b":2},"a":"x"})");
  // Bodies follow the record's member order rather than being sorted: each create shown sends type
  // "filter", then name, then parameters ({} when missing). Updates send name and then parameters,
  // leave out absent members, and send null parameters as null.
  const std::vector<CallCase> cases = {
      {"list",
       [] {
         // The website id is encoded as one path segment, so w/1 becomes w%2F1, and the paging
         // pairs follow in order.
         return list_segments("w/1", {2, 10});
       },
       "GET", "/api/websites/w%2F1/segments?page=2&pageSize=10", ""},
      {"get", [] { return get_segment("w1", "s?1%"); }, "GET", "/api/websites/w1/segments/s%3F1%25?", ""},
      {"create without parameters", [] { return create_segment("w1", {.name = "Mobile \"EU\""}); }, "POST",
       "/api/websites/w1/segments?", R"({"type":"filter","name":"Mobile \"EU\"","parameters":{}})"},
      {"create with parameters", [&] { return create_segment("w 1", {.name = "", .parameters = filters}); }, "POST",
       "/api/websites/w%201/segments?", R"({"type":"filter","name":"","parameters":{"a":"x","z":{"b":2,"y":1}}})"},
      {"create with a number", [] { return create_segment("w1", {.name = "n", .parameters = 7}); }, "POST",
       "/api/websites/w1/segments?", R"({"type":"filter","name":"n","parameters":7})"},
      {"update with nothing", [] { return update_segment("w1", "s1", {}); }, "POST", "/api/websites/w1/segments/s1?",
       "{}"},
      {"update the name", [] { return update_segment("w1", "s/1", {.name = ""}); }, "POST",
       "/api/websites/w1/segments/s%2F1?", R"({"name":""})"},
      {"update both", [&] { return update_segment("w1", "s1", {.name = "n", .parameters = filters}); }, "POST",
       "/api/websites/w1/segments/s1?", R"({"name":"n","parameters":{"a":"x","z":{"b":2,"y":1}}})"},
      {"update parameters to null", [] { return update_segment("w1", "s1", {.parameters = json()}); }, "POST",
       "/api/websites/w1/segments/s1?", R"({"parameters":null})"},
  };
  // The last argument is a JSON text with unsorted members, passed to expect_calls together with
  // the cases.
  expect_calls(server, client, "x-vaxtel-api-key", "k3y", cases, R"([{"b":1,"a":2}])");
}

// A 204 with the broken body "{" still succeeds because the answer is not read; a plain-text 404
// body becomes the message of the API error.
TEST_F(SegmentsCallsTest, DeletionSucceedsWithoutReadingTheAnswer) {
  server.on("DELETE", "/api/websites/w1/segments/s%2F1?").with_header("x-vaxtel-api-key", "k3y").reply(204, "{");
  server.on("DELETE", "/api/websites/w1/segments/gone?").reply(404, "Segment not found");

  auto deleted = send(client, delete_segment("w1", "s/1"));
  EXPECT_TRUE(deleted) << deleted.error().to_string();
  auto missing = send(client, delete_segment("w1", "gone"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "API error (404 Not Found): Segment not found");
}

}  // namespace
}  // namespace vaxtel::api

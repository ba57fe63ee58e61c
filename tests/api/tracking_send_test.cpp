// Sending one tracking event: the exact body bytes, no credential and no request line, and
// how the answer is read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/tracking.hpp"
#include "tests/api/log_capture.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

// The fixture builds an item with only website and name set, so every other payload member is
// absent and left out of the body.
class SendEventTest : public test::FakeServerTest {
 protected:
  SendPayload event(std::string name) {
    SendPayload item;
    item.payload.website = "w1";
    item.payload.name = std::move(name);
    return item;
  }
};

TEST_F(SendEventTest, PostsTheCompactPayloadWithoutCredential) {
  server.on("POST", "/api/send?").reply(200, R"({"cache":"c","sessionId":"s","visitId":"v","other":1})");
  const ApiClient client = new_client_with_token(server.url() + "/", "t0k");
  SendPayload item = event("signup");
  item.payload.hostname = "Example.COM";
  item.payload.url = "/a b?x=1";
  // The data keys are given as z then a, so the expected body shows they are sorted; hostname
  // keeps its case and url its space and query.
  item.payload.data = nlohmann::json::parse(R"({"z":1,"a":[true,null]})");

  testing::LogCapture capture;
  auto answer = send(client, send_event(item));
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_EQ(answer->cache, "c");
  EXPECT_EQ(answer->session_id, "s");
  EXPECT_EQ(answer->visit_id, "v");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The body wraps the payload under type "event", with members in declaration order and absent
  // ones omitted. The extra "other" member of the answer is ignored when reading.
  EXPECT_EQ(requests[0].body, R"({"type":"event","payload":{"website":"w1","hostname":"Example.COM","url":"/a b?x=1",)"
                              R"("name":"signup","data":{"a":[true,null],"z":1}}})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // The client holds a token, yet the send carries neither the token header nor the API key
  // header.
  EXPECT_FALSE(requests[0].has_header("Authorization"));
  EXPECT_FALSE(requests[0].has_header("x-vaxtel-api-key"));
  // Only the answer is logged: the send has no request line of its own.
  const auto lines = capture.messages();
  // Exactly one log line is expected, the response line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Response (200 OK): ")) << lines[0];
}

// The answer is read like other responses. 403 becomes "Not authenticated" whatever its message,
// other error statuses use the body's "message" member or the plain body text, and an empty 2xx
// body fails as a JSON read.
TEST_F(SendEventTest, ReadsTheAnswerAsTheResponseHelperDoes) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;  // "ok" or the error text
  };
  const std::vector<Case> cases = {
      {"null members", 200, R"({"cache":null,"sessionId":null})", "ok"},
      {"refused", 403, R"({"message":"nope"})", "Not authenticated"},
      {"bad request", 400, R"({"message":"bad website"})", "API error (400 Bad Request): bad website"},
      {"plain error body", 502, "upstream", "API error (502 Bad Gateway): upstream"},
      {"empty 2xx", 200, "", "EOF while parsing a value at line 1 column 0"},
      {"member twice", 200, R"({"cache":"a","cache":"b"})", "duplicate field `cache` at line 1 column 20"},
  };
  const ApiClient client = new_client_with_api_key(server.url(), "k");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the reply for the route before sending the same one-event item.
    server.on("POST", "/api/send").reply(c.status, c.body);
    auto answer = send(client, send_event(event("e")));
    EXPECT_EQ(answer ? "ok" : answer.error().to_string(), c.want);
  }
  // All six sends carry the same minimal body, and even a client built with an API key sends no
  // key header.
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.body, R"({"type":"event","payload":{"website":"w1","name":"e"}})");
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
  }
}

// Nothing listens on the closed port, so the error is of the http kind. Only its prefix is checked
// because the transport's own wording follows it.
TEST(SendEventTransportTest, FailsWithTheHttpClientsText) {
  test::ClosedPort closed;
  SendPayload item;
  item.payload.website = "w";
  auto answer = send(new_client_with_token(closed.url(), "t"), send_event(item));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, ApiErrorKind::http);
  EXPECT_TRUE(answer.error().to_string().starts_with("request to " + closed.url() + "/api/send failed: "))
      << answer.error().to_string();
}

}  // namespace
}  // namespace vaxtel::api

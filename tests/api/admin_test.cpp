// Health answer: reading, the pretty output, and the request against the loopback server;
// the public share lookup, sent without a credential.

#include "api/admin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/api/decode_helpers.hpp"
#include "tests/api/log_capture.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;

// The unknown "version" member is skipped, and "[false]" shows the array form read by position;
// the pretty output always holds only "ok".
TEST(HeartbeatResponseTest, ReadsTrueOrFalse) {
  auto up = decode<HeartbeatResponse>(R"({"ok":true,"version":"2"})");
  ASSERT_TRUE(up) << up.error().to_string();
  EXPECT_EQ(record_to_pretty(*up), "{\n  \"ok\": true\n}");
  auto down = decode<HeartbeatResponse>("[false]");
  ASSERT_TRUE(down) << down.error().to_string();
  EXPECT_EQ(record_to_pretty(*down), "{\n  \"ok\": false\n}");
}

// Each expected text gives the column where the reader stopped: in {"ok":1} the 1 is column 7, and
// in {"ok":"true"} the closing quote is column 12. The array form needs exactly one element, so
// "[]" fails on length.
TEST(HeartbeatResponseTest, AcceptsOnlyBooleans) {
  struct Case {
    std::string name;
    std::string got;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty object", decode_error<HeartbeatResponse>("{}"), "missing field `ok` at line 1 column 2"},
      {"string true", decode_error<HeartbeatResponse>(R"({"ok":"true"})"),
       "invalid type: string \"true\", expected a boolean at line 1 column 12"},
      {"number one", decode_error<HeartbeatResponse>(R"({"ok":1})"),
       "invalid type: integer `1`, expected a boolean at line 1 column 7"},
      {"null", decode_error<HeartbeatResponse>(R"({"ok":null})"),
       "invalid type: null, expected a boolean at line 1 column 10"},
      {"empty array", decode_error<HeartbeatResponse>("[]"),
       "invalid length 0, expected struct HeartbeatResponse with 1 element at line 1 column 2"},
      {"null body", decode_error<HeartbeatResponse>("null"),
       "invalid type: null, expected struct HeartbeatResponse at line 1 column 4"},
  };
  // All cases share one loop, so SCOPED_TRACE names the failing case in the report.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.error);
  }
}

class HeartbeatCallTest : public test::FakeServerTest {};

TEST_F(HeartbeatCallTest, AsksWithoutAnyCredential) {
  // times(3) matches the three clients below, one request each.
  server.on("GET", "/api/heartbeat?").reply(200, R"({"ok":true,"uptime":12})").times(3);
  const std::vector<std::pair<std::string, ApiClient>> clients = {
      {"token", new_client_with_token(server.url() + "/", "t0k-secret")},
      {"api key", new_client_with_api_key(server.url(), "key-secret")},
      {"none", new_client(server.url())},
  };
  for (const auto& [name, client] : clients) {
    SCOPED_TRACE(name);
    auto answer = send(client, heartbeat());
    ASSERT_TRUE(answer) << answer.error().to_string();
    EXPECT_TRUE(answer->ok);
  }
  for (const auto& request : server.requests()) {
    SCOPED_TRACE(request.describe());
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/heartbeat");
    // Neither credential header is sent, even by clients that hold one.
    EXPECT_FALSE(request.has_header("Authorization"));
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
    EXPECT_EQ(request.header("User-Agent"), "vaxtel-cli/0.1.0");
    EXPECT_TRUE(request.body.empty());
  }
}

TEST_F(HeartbeatCallTest, FailsOnEveryAnswerThatIsNotAHealthObject) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    ApiErrorKind kind;
    std::string text;
  };
  // 401 and 403 both give not_authenticated whatever the body. Other failing statuses give the
  // status line and then the body's message, or the plain body. A 200 with an unreadable body
  // gives a json error carrying the reader's text; an empty body stops at column 0.
  const std::vector<Case> cases = {
      {"unauthorised", 401, R"({"message":"no"})", ApiErrorKind::not_authenticated, "Not authenticated"},
      {"forbidden", 403, "", ApiErrorKind::not_authenticated, "Not authenticated"},
      {"server error with message", 503, R"({"message":"db down"})", ApiErrorKind::api,
       "API error (503 Service Unavailable): db down"},
      {"server error, plain body", 500, "boom", ApiErrorKind::api, "API error (500 Internal Server Error): boom"},
      {"empty body", 200, "", ApiErrorKind::json, "EOF while parsing a value at line 1 column 0"},
      {"ok not boolean", 200, R"({"ok":"yes"})", ApiErrorKind::json,
       "invalid type: string \"yes\", expected a boolean at line 1 column 11"},
      {"ok twice", 200, R"({"ok":true,"ok":false})", ApiErrorKind::json, "duplicate field `ok` at line 1 column 15"},
      {"text after the object", 200, R"({"ok":true} x)", ApiErrorKind::json, "trailing characters at line 1 column 13"},
  };
  const ApiClient client = new_client_with_token(server.url(), "t");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The route is registered inside the loop, so each case's request meets that case's reply.
    server.on("GET", "/api/heartbeat").reply(c.status, c.body);
    auto answer = send(client, heartbeat());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, c.kind);
    EXPECT_EQ(answer.error().to_string(), c.text);
  }
}

// Only the answer is logged, its body followed by "..."; no request line is logged.
TEST_F(HeartbeatCallTest, LogsTheAnswerButNoRequestLine) {
  server.on("GET", "/api/heartbeat").reply(200, R"({"ok":false})");
  testing::LogCapture capture;
  auto answer = send(new_client_with_token(server.url(), "t0k-secret"), heartbeat());
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{R"(Response (200 OK): {"ok":false}...)"}));
}

// Nothing listens at ClosedPort's address, so the failure is of kind http and its text must
// contain that address.
TEST(HeartbeatCall, ReportsAServerThatCannotBeReached) {
  test::ClosedPort closed;
  auto answer = send(new_client_with_token(closed.url(), "t"), heartbeat());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, ApiErrorKind::http);
  EXPECT_NE(answer.error().to_string().find(closed.url()), std::string::npos) << answer.error().to_string();
}

class PublicShareCallTest : public test::FakeServerTest {};

TEST_F(PublicShareCallTest, LooksUpWithoutAnyCredentialOrRequestLine) {
  // The id "a/b?c%d" must arrive percent-encoded ("/" as %2F, "?" as %3F, "%" as %25), keeping it
  // one path segment. times(2) covers the two clients.
  server.on("GET", "/api/share/a%2Fb%3Fc%25d?").reply(200, R"({"token":"tk","websiteId":null,"id":"s1"})").times(2);
  testing::LogCapture capture;
  for (const auto& client :
       {new_client_with_token(server.url(), "t0k-secret"), new_client_with_api_key(server.url(), "key-secret")}) {
    auto share = send(client, get_public_share("a/b?c%d"));
    ASSERT_TRUE(share) << share.error().to_string();
    // A null websiteId reads as nullopt, not as an error.
    EXPECT_EQ(share->website_id, std::nullopt);
    EXPECT_EQ(share->token, "tk");
  }
  for (const auto& request : server.requests()) {
    SCOPED_TRACE(request.describe());
    EXPECT_FALSE(request.has_header("Authorization"));
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
  }
  const std::string answer_line = R"(Response (200 OK): {"token":"tk","websiteId":null,"id":"s1"}...)";
  // One identical answer line per client and no request line, so neither secret appears in the
  // log.
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{answer_line, answer_line}));
}

}  // namespace
}  // namespace vaxtel::api

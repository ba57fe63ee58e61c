// The login exchange against the loopback server: the request it sends, the answers it
// accepts and how each failure reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/auth.hpp"
#include "tests/api/log_capture.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

using test::RecordedRequest;

const std::string k_answer =
    R"({"token":"tok-1","user":{"id":"u1","username":"ann","role":"admin","createdAt":"2024-01-02","isAdmin":true}})";

class LoginTest : public test::FakeServerTest {};

// All three client kinds below must send the identical login request and decode the same answer,
// whatever credential they hold.
TEST_F(LoginTest, SendsTheNameAndPasswordWithoutACredential) {
  // times(3) lets this one route answer all three clients; the first client's base ends in "/",
  // and the target check below shows the joined path still comes out as /api/auth/login with no
  // doubled slash.
  server.on("POST", "/api/auth/login").times(3).reply(200, k_answer);
  // The three clients hold no credential, a bearer token and an API key, in that order.
  const std::vector<ApiClient> clients = {new_client(server.url() + "/"),
                                          new_client_with_token(server.url(), "held-token"),
                                          new_client_with_api_key(server.url(), "held-key")};
  for (const auto& client : clients) {
    auto result = login(client, "ann", "pw");
    // ASSERT stops the test here on failure, so the dereferences below never touch an error
    // result; the streamed text shows the reason.
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(result->token, "tok-1");
    EXPECT_EQ(result->user.username, "ann");
    EXPECT_EQ(result->user.role, "admin");
    EXPECT_EQ(result->user.created_at, "2024-01-02");
    EXPECT_EQ(result->user.is_admin, true);
  }
  // Every recorded request is checked, and the exact body text fixes the member order: username
  // first, then password.
  for (const RecordedRequest& r : server.requests()) {
    EXPECT_EQ(r.target, "/api/auth/login");
    EXPECT_EQ(r.body, R"({"username":"ann","password":"pw"})");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("User-Agent"), "vaxtel-cli/0.1.0");
    // A token or key held by the client must not ride along on the login request; describe()
    // prints the whole request when one does.
    EXPECT_FALSE(r.has_header("Authorization")) << r.describe();
    EXPECT_FALSE(r.has_header("x-vaxtel-api-key")) << r.describe();
  }
}

TEST_F(LoginTest, EscapesTheTextsAsJsonStrings) {
  server.on("POST", "/api/auth/login")
      .with_body(R"({"username":"a\"b\\c","password":"\n\t\u0001é"})")
      .reply(200, k_answer);
  // Ending the route in "?" also requires that login sends no query string; empty texts are still
  // sent as empty JSON strings rather than left out.
  server.on("POST", "/api/auth/login?").with_body(R"({"username":"","password":""})").reply(200, k_answer);
  EXPECT_TRUE(login(new_client(server.url()), "a\"b\\c", "\n\t\x01é"));
  EXPECT_TRUE(login(new_client(server.url()), "", ""));
}

// Each case gets its own FakeServer, so a route from an earlier case can never answer a later one.
TEST_F(LoginTest, ReportsEachFailure) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;
  };
  // Any non-200 status reads "Login failed: " plus the message member when it is a string,
  // otherwise the raw body; for example {"message":3} is not a string, so the whole body is
  // appended. A 200 answer that fails to decode passes the decoder's text through without the
  // prefix.
  const std::vector<Case> cases = {
      {"401 with a message", 401, R"({"message":"Incorrect username and/or password."})",
       "Login failed: Incorrect username and/or password."},
      {"403 with a message", 403, R"({"message":"locked"})", "Login failed: locked"},
      {"500 plain text", 500, "Internal failure", "Login failed: Internal failure"},
      {"500 empty", 500, "", "Login failed: "},
      {"numeric message", 400, R"({"message":3})", R"(Login failed: {"message":3})"},
      {"no message", 400, R"({"error":"x"})", R"(Login failed: {"error":"x"})"},
      {"200 empty", 200, "", "EOF while parsing a value at line 1 column 0"},
      {"200 token alone", 200, R"({"token":"t"})", "missing field `user` at line 1 column 13"},
      {"200 token twice", 200, R"({"token":"t","token":"u"})", "duplicate field `token` at line 1 column 20"},
      {"200 not JSON", 200, "<html>", "expected value at line 1 column 1"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    test::FakeServer one;
    one.on("POST", "/api/auth/login").reply(c.status, c.body);
    auto result = login(new_client(one.url()), "ann", "pw");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), c.want);
    // The kind depends on the status alone here: json for a 200 whose answer fails to decode,
    // login_failed for every other status.
    EXPECT_EQ(result.error().kind, c.status == 200 ? ApiErrorKind::json : ApiErrorKind::login_failed);
  }
}

TEST_F(LoginTest, RefusesATokenThatIsEmptyOrHoldsControlsOrWhiteSpace) {
  const std::string empty = "Login failed: the server's answer holds an empty token";
  const std::string unfit = "Login failed: the token in the server's answer holds a control character or white space";
  struct Case {
    std::string name;
    std::string token_json;  // the JSON string of the token
    std::string want;
  };
  const std::vector<Case> cases = {
      {"empty", R"("")", empty},
      {"escape sequence", R"("abc\u001b[2Jdef")", unfit},
      {"line break", R"("abc\r\nX-Evil: 1")", unfit},
      {"tab", R"("abc\tdef")", unfit},
      {"blank", R"("abc def")", unfit},
      {"leading blank", R"(" abcdef")", unfit},
      {"DEL", R"("abc\u007fdef")", unfit},
      {"C1 control", R"("abc\u009bdef")", unfit},
      {"no-break space", R"("abc\u00a0def")", unfit},
      {"line separator", R"("abc\u2028def")", unfit},
      {"ideographic space", R"("abc\u3000def")", unfit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeServer one;
    // The user omits createdAt and isAdmin, which are optional (see the test below), so the
    // refusal can only come from the token.
    one.on("POST", "/api/auth/login")
        .reply(200, R"({"token":)" + c.token_json + R"(,"user":{"id":"u1","username":"ann","role":"admin"}})");
    auto result = login(new_client(one.url()), "ann", "pw");
    ASSERT_FALSE(result);
    // A refused token reports login_failed even with status 200, unlike a 200 whose answer fails
    // to decode.
    EXPECT_EQ(result.error().kind, ApiErrorKind::login_failed);
    EXPECT_EQ(result.error().to_string(), c.want);
  }
  // What a token may well hold: any visible character, non-ASCII ones too.
  server.on("POST", "/api/auth/login")
      .reply(200, R"({"token":"eyJ.a-b_c~d+e/f=\u00e9","user":{"id":"u1","username":"ann","role":"admin"}})");
  auto fine = login(new_client(server.url()), "ann", "pw");
  ASSERT_TRUE(fine) << fine.error().to_string();
  EXPECT_EQ(fine->token, "eyJ.a-b_c~d+e/f=\xC3\xA9");
}

// Members may come in any order, unknown members ("team" inside user, "x" at the top) are ignored,
// and absent optional members print as null.
TEST_F(LoginTest, AcceptsAUserWithoutOptionalMembers) {
  server.on("POST", "/api/auth/login")
      .reply(200, R"({"user":{"role":"user","username":"bob","id":"u2","team":[1]},"token":"t2","x":null})");
  auto result = login(new_client(server.url()), "bob", "pw");
  ASSERT_TRUE(result) << result.error().to_string();
  // The pretty output follows the record's member order, not the answer's, with a two-space
  // indent.
  EXPECT_EQ(record_to_pretty(*result), R"({
  "token": "t2",
  "user": {
    "id": "u2",
    "username": "bob",
    "role": "user",
    "createdAt": null,
    "isAdmin": null
  }
})");
}

TEST_F(LoginTest, LogsNothing) {
  server.on("POST", "/api/auth/login").reply(200, k_answer);
  // The capture is created before the call so that any message the call emits is caught.
  testing::LogCapture capture;
  EXPECT_TRUE(login(new_client(server.url()), "ann", "pw"));
  EXPECT_TRUE(capture.messages().empty());
}

// No fixture: neither case needs a running server.
TEST(LoginTransportTest, TransportFailuresAreHttpErrors) {
  // ClosedPort gives an address where nothing listens, so the connection is refused.
  test::ClosedPort closed;
  auto refused = login(new_client(closed.url()), "ann", "pw");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ApiErrorKind::http);
  // A base without a scheme cannot be used as a URL; it is reported as the same http kind as a
  // refused connection.
  auto unusable = login(new_client("localhost"), "ann", "pw");
  ASSERT_FALSE(unusable);
  EXPECT_EQ(unusable.error().kind, ApiErrorKind::http);
}

}  // namespace
}  // namespace vaxtel::api

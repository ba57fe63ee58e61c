// Tests of the raw api command run in-process against loopback servers: methods, URL
// joining, bodies from text, file and standard input, the printed reply, where the
// credential goes, and failures.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/command_outcome.hpp"
#include "cli/commands/api.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/run_cli.hpp"

// Records in the cases name only the members they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::cli {
namespace {

using testing::outcome;

// Each test gets a loopback server from FakeServerTest and a client that holds the api key k3y for
// that server's URL.
class ApiCommandTest : public test::FakeServerTest {
 protected:
  // Clearing first leaves only this call's output in captured; stdin_text is what a body of "@-"
  // reads.
  Result<void, CliError> run(const cmd::Api& args, const std::string& stdin_text = "") {
    captured.clear();
    return testing::run_command(args, captured.output(), {.client = client, .stdin_text = stdin_text});
  }

  // run reads this on every call, so a test can swap the credential by assigning to it.
  api::ApiClient client = api::new_client_with_api_key(server.url(), "k3y");
  testing::CapturedOutput captured;
};

TEST_F(ApiCommandTest, SendsTheMethodAndBodyAndPrintsTheReplySorted) {
  test::TestHome home;
  const auto body_file = home.home() / "body.json";
  // The file holds spaced, unsorted JSON; the PUT case expects it sent as
  // {"a":null,"z":[1,{"x":1,"y":2}]}, compact and with keys sorted at every depth.
  test::write_file(body_file, "{\n  \"z\": [1, {\"y\": 2, \"x\": 1}],\n  \"a\": null\n}\n");
  struct Case {
    std::string name;
    cmd::Api args;
    std::string stdin_text;
    std::string want_method;
    std::string want_target;
    std::string want_body;  // also decides whether Content-Type is expected
    std::string reply;
    std::string want_out;
  };
  // Methods are accepted in any case and sent upper-cased. Replies are printed with sorted keys,
  // two-space indent and a final newline, and an empty reply prints null.
  const std::vector<Case> cases = {
      {"lower-case get", {.method = "get", .path = "/api/me"}, "", "GET", "/api/me", "",
       R"({"b":1,"a":{"d":2,"c":3}})", "{\n  \"a\": {\n    \"c\": 3,\n    \"d\": 2\n  },\n  \"b\": 1\n}\n"},
      {"mixed-case Get with a query in the path", {.method = "Get", .path = "/api/websites?page=2&q=a%20b"}, "",
       "GET", "/api/websites?page=2&q=a%20b", "", "[1,2]", "[\n  1,\n  2\n]\n"},
      {"PATCH with a literal body, re-written compact and sorted",
       {.method = "PATCH", .path = "/api/websites/w1", .body = R"( {"name": "B", "domain": "b.test"} )"}, "",
       "PATCH", "/api/websites/w1", R"({"domain":"b.test","name":"B"})", "{}", "{}\n"},
      {"PUT with a body file", {.method = "put", .path = "/api/x", .body = std::string("@").append(body_file.string())}, "", "PUT",
       "/api/x", R"({"a":null,"z":[1,{"x":1,"y":2}]})", "true", "true\n"},
      {"POST with the body on standard input", {.method = "POST", .path = "/api/x", .body = "@-"}, "[3, \"é\"]",
       "POST", "/api/x", "[3,\"\xC3\xA9\"]", "\"ok\"", "\"ok\"\n"},
      {"GET carries a given body", {.method = "GET", .path = "/api/x", .body = "1"}, "", "GET", "/api/x", "1",
       "null", "null\n"},
      {"DELETE answered with an empty body prints null", {.method = "delete", .path = "/api/x"}, "", "DELETE",
       "/api/x", "", "", "null\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A target without a query is registered with a trailing '?', so /api/me becomes /api/me?
    // while /api/websites?page=2&q=a%20b is used as it stands. Each registration also requires the
    // api-key header and the exact body.
    server.on(c.want_method, c.want_target.find('?') == std::string::npos ? c.want_target + "?" : c.want_target)
        .with_header("x-vaxtel-api-key", "k3y")
        .with_body(c.want_body)
        .reply(200, c.reply);
    // outcome turns the command's result into "ok" or into the error's text, as the failure cases
    // show.
    EXPECT_EQ(outcome(run(c.args, c.stdin_text)), "ok");
    EXPECT_EQ(captured.out.str(), c.want_out);
    EXPECT_EQ(captured.err.str(), "");
    const auto last = server.requests().back();
    // Content-Type is application/json only when a body was sent; the GET case with body 1 gets it
    // too.
    EXPECT_EQ(last.header("Content-Type"),
              c.want_body.empty() ? std::nullopt : std::optional<std::string>("application/json"));
  }
}

TEST_F(ApiCommandTest, CredentialGoesOnlyToTheBaseUrlsOrigin) {
  test::FakeServer other;
  // Four requests reach the other server: two of the three cases, once for each of the two
  // credentials. verify at the end checks that count.
  other.on("GET", "/x").reply(200, R"({"where":"other"})").times(4);
  // The base server answers /api/me for either credential, so both passes of the loop reach it.
  server.on("GET", "/api/me").with_header("x-vaxtel-api-key", "k3y").reply(200, R"({"where":"base"})");
  server.on("GET", "/api/me").with_header("Authorization", "Bearer t0k").reply(200, R"({"where":"base"})");
  struct Case {
    std::string name;
    std::string path;
    std::string want_out;
    std::string want_err;
  };
  const std::string other_host = "127.0.0.1:" + std::to_string(other.port());
  // Printed on standard error when the target's origin differs from the configured server; the
  // reply is still printed on standard output.
  const std::string warning =
      "warning: the credential was not sent to " + other.url() + ", which is not the configured server\n";
  const std::vector<Case> cases = {
      {"absolute URL of the base origin", server.url() + "/api/me", "{\n  \"where\": \"base\"\n}\n", ""},
      {"absolute URL elsewhere", other.url() + "/x", "{\n  \"where\": \"other\"\n}\n", warning},
      {"path that moves the host", std::string("@").append(other_host).append("/x"),
       "{\n  \"where\": \"other\"\n}\n", warning},
  };
  // Both kinds of credential; libcurl turns the user part of "base@other" into a Basic
  // header of its own, which must not carry the token.
  for (const auto& credentialed : {client, api::new_client_with_token(server.url(), "t0k")}) {
    // run reads client, so this switches the credential for the inner cases.
    client = credentialed;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(outcome(run({.method = "GET", .path = c.path})), "ok");
      EXPECT_EQ(captured.out.str(), c.want_out);
      EXPECT_EQ(captured.err.str(), c.want_err);
    }
  }
  // No request seen by the other server may carry the api-key header, or an Authorization value
  // that holds the token or uses the Bearer scheme.
  for (const auto& request : other.requests()) {
    SCOPED_TRACE(request.describe());
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
    for (const auto& value : request.header_values("Authorization")) {
      EXPECT_EQ(value.find("t0k"), std::string::npos);
      EXPECT_FALSE(value.starts_with("Bearer"));
    }
  }
  other.verify();
}

// No failure prints anything on either stream; the error's text alone carries the message.
TEST_F(ApiCommandTest, FailuresPrintNothing) {
  struct Case {
    std::string name;
    cmd::Api args;
    int status;  // 0: nothing may be sent
    std::string reply;
    std::string want;
  };
  const std::string forbidden = R"({"message":"no access","code":7})";
  // Method and body checks fail before any request is sent. head is upper-cased before it is
  // refused, and an unreadable file is an Other error while a body that fails to parse is an Api
  // error. A non-2xx reply quotes its status and whole body.
  const std::vector<Case> cases = {
      {"OPTIONS refused", {.method = "OPTIONS", .path = "/api/x"}, 0, "",
       "Api: Unexpected response: Unknown HTTP method: OPTIONS"},
      {"head refused upper-cased", {.method = "head", .path = "/api/x"}, 0, "",
       "Api: Unexpected response: Unknown HTTP method: HEAD"},
      {"body not JSON", {.method = "POST", .path = "/api/x", .body = "{oops}"}, 0, "",
       "Api: key must be a string at line 1 column 2"},
      {"empty body value", {.method = "POST", .path = "/api/x", .body = ""}, 0, "",
       "Api: EOF while parsing a value at line 1 column 0"},
      {"body file missing", {.method = "POST", .path = "/api/x", .body = "@/nonexistent/b.json"}, 0, "",
       "Other: Cannot read /nonexistent/b.json: No such file or directory"},
      {"403 with the whole body", {.method = "GET", .path = "/api/x"}, 403, forbidden,
       "Api: API error (403 Forbidden): " + forbidden},
      {"401 is no login hint", {.method = "GET", .path = "/api/x"}, 401, "", "Api: API error (401 Unauthorized): "},
      {"404 plain text", {.method = "GET", .path = "/api/x"}, 404, "not here",
       "Api: API error (404 Not Found): not here"},
      {"2xx page that is not JSON", {.method = "GET", .path = "/api/x"}, 200, "<html><body>Sign in</body></html>",
       "Api: expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only cases with a status register a route; the others must fail before sending.
    if (c.status != 0) server.on("GET", "/api/x").reply(c.status, c.reply);
    const auto before = server.requests().size();
    EXPECT_EQ(outcome(run(c.args)), c.want);
    EXPECT_EQ(captured.out.str(), "");
    EXPECT_EQ(captured.err.str(), "");
    // The request log grows by exactly one for a case that sends and by none for a case refused up
    // front.
    EXPECT_EQ(server.requests().size(), before + (c.status != 0 ? 1 : 0));
  }
}

}  // namespace
}  // namespace vaxtel::cli

// The raw api command run in-process against loopback servers: methods in any case,
// bodies from text, file and standard input sent re-serialised, the reply printed sorted
// in both modes, the credential withheld from other origins, and failures.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

class ApiCommands : public FakeServerTest {
 protected:
  // Every run gets the base URL and key from the environment and uses the test's home. stdin_text
  // is passed only for "@-" bodies.
  RunResult run(const std::vector<std::string>& args, const std::optional<std::string>& stdin_text = std::nullopt) {
    return run_in_process(args, RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}},
                                           .stdin_text = stdin_text,
                                           .home = &home});
  }

  // The home given to each run. The body file for the "put from a file" case is also written here.
  TestHome home;
};

TEST_F(ApiCommands, SendsTheRequestAsAskedAndPrintsTheReplySorted) {
  // Written under the test home and named with its absolute path after "@", so the case does not
  // depend on the working folder.
  const auto body_file = home.home() / "body.json";
  write_file(body_file, "{\"name\": \"Blog\",\n \"domain\": \"blog.test\"}\n");
  // Every request carries the key; only one with a body says it is JSON.
  const auto sent = [](std::string name, std::vector<std::string> args, std::optional<std::string> stdin_text,
                       std::string method, std::string route, std::string want_body, std::string reply,
                       std::string want_out) {
    // Content-Type is expected only when the case expects a body. Without a body the header is
    // given as nullopt, which per the comment above means it must be absent.
    const std::optional<std::string> content_type =
        want_body.empty() ? std::nullopt : std::optional<std::string>("application/json");
    return GroupCase{.name = std::move(name),
                     .args = std::move(args),
                     .method = std::move(method),
                     .route = std::move(route),
                     .reply = std::move(reply),
                     .want_body = std::move(want_body),
                     .want_out = std::move(want_out),
                     .stdin_text = std::move(stdin_text),
                     .want_headers = {{"x-vaxtel-api-key", "k3y"}, {"Content-Type", content_type}}};
  };
  // Keys out of order at two depths and an array in descending order. The expected output sorts
  // the keys at every depth but keeps the array's order of 2, 1.
  const std::string reply = R"({"z":1,"a":{"y":true,"b":[2,1]}})";
  const std::string sorted =
      "{\n  \"a\": {\n    \"b\": [\n      2,\n      1\n    ],\n    \"y\": true\n  },\n  \"z\": 1\n}\n";
  // The method may be in any case and is sent upper-cased. A route without a query gets an empty
  // "?", and a given query is kept byte for byte. Bodies are sent compact with sorted keys,
  // whether they come from text, a file or standard input. --json changes nothing, an empty reply
  // prints null, and a GET sends a body when one is given.
  const std::vector<GroupCase> cases = {
      sent("default GET", {"api", "/api/me"}, std::nullopt, "GET", "/api/me?", "", reply, sorted),
      sent("get", {"api", "-X", "get", "/api/websites?page=2"}, std::nullopt, "GET", "/api/websites?page=2", "", reply,
           sorted),
      sent("Get, --json changes nothing", {"--json", "api", "--method", "Get", "/api/me"}, std::nullopt, "GET",
           "/api/me?", "", reply, sorted),
      sent("PATCH with literal text", {"api", "-X", "PATCH", "/api/websites/w1", "--body", R"({"b": 1, "a": [1, 2]})"},
           std::nullopt, "PATCH", "/api/websites/w1?", R"({"a":[1,2],"b":1})", "{}", "{}\n"),
      sent("put from a file",
           {"api", "-X", "put", "/api/websites/w1", "--body", std::string("@").append(body_file.string())},
           std::nullopt, "PUT", "/api/websites/w1?", R"({"domain":"blog.test","name":"Blog"})", "[]", "[]\n"),
      sent("POST from standard input", {"api", "-X", "POST", "/api/x", "--body", "@-"}, "  {\"k\": \"v\"}\n", "POST",
           "/api/x?", R"({"k":"v"})", "\"done\"", "\"done\"\n"),
      sent("DELETE with an empty reply prints null", {"api", "-X", "DELETE", "/api/x/1"}, std::nullopt, "DELETE",
           "/api/x/1?", "", "", "null\n"),
      sent("the query kept as written", {"api", "/api/websites?page=2&q=a%20b"}, std::nullopt, "GET",
           "/api/websites?page=2&q=a%20b", "", "[1,2]", "[\n  1,\n  2\n]\n"),
      sent("a body sorted at every depth",
           {"api", "-X", "PATCH", "/api/x", "--body", R"({"z": [1, {"y": 2, "x": 1}], "a": null})"}, std::nullopt,
           "PATCH", "/api/x?", R"({"a":null,"z":[1,{"x":1,"y":2}]})", "true", "true\n"),
      sent("standard input kept as UTF-8", {"api", "-X", "POST", "/api/x", "--body", "@-"}, "[3, \"\xC3\xA9\"]", "POST",
           "/api/x?", "[3,\"\xC3\xA9\"]", "\"ok\"", "\"ok\"\n"),
      sent("GET carries a given body", {"api", "/api/x", "--body", "1"}, std::nullopt, "GET", "/api/x?", "1", "null",
           "null\n"),
  };
  // The prefix is empty because each case's args start with "api" and carry their own options.
  check_cases(server, {}, cases,
              RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}, .home = &home});
}

TEST_F(ApiCommands, CredentialGoesOnlyToTheBaseUrlsOrigin) {
  FakeServer other;
  // Four answers: two credential kinds times the two cases that reach the other server.
  other.on("GET", "/x").reply(200, R"({"at":"other"})").times(4);
  // The base server's routes match only with the exact header for each credential kind, so a
  // request to the base without its credential would go unanswered.
  server.on("GET", "/api/me").with_header("x-vaxtel-api-key", "k3y").reply(200, R"({"at":"base"})");
  server.on("GET", "/api/me").with_header("Authorization", "Bearer t0k").reply(200, R"({"at":"base"})");
  struct Case {
    std::string name;
    std::string path;
    std::string want_out;
    std::string want_err;
  };
  const std::string warning =
      "warning: the credential was not sent to " + other.url() + ", which is not the configured server\n";
  // In the third case the path starts with "@", so joining it to the base URL turns the base's
  // host and port into user information, and the request goes to the other server.
  const std::vector<Case> cases = {
      {"absolute URL of the base", server.url() + "/api/me", "{\n  \"at\": \"base\"\n}\n", ""},
      {"absolute URL elsewhere", other.url() + "/x", "{\n  \"at\": \"other\"\n}\n", warning},
      {"path that moves the host", "@127.0.0.1:" + std::to_string(other.port()) + "/x", "{\n  \"at\": \"other\"\n}\n",
       warning},
  };
  // Both kinds of credential; libcurl turns the user part of "base@other" into a Basic
  // header of its own, which must not carry the token.
  for (const Env& credential : {Env{{"VAXTEL_API_KEY", "k3y"}}, Env{{"VAXTEL_TOKEN", "t0k"}}}) {
    // Each credential kind runs with the base URL added to its environment.
    Env env = credential;
    env["VAXTEL_URL"] = server.url();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " with " + credential.begin()->first);
      const RunResult r = run_in_process({"api", c.path}, RunOptions{.env = env, .home = &home});
      EXPECT_EQ(r.exit_code, 0) << r;
      EXPECT_EQ(r.out, c.want_out);
      EXPECT_EQ(r.err, c.want_err);
    }
  }
  // No request to the other server carries the key header. Any Authorization header it received,
  // such as a Basic header made from user information, holds neither the token nor a Bearer
  // scheme.
  for (const auto& request : other.requests()) {
    SCOPED_TRACE(request.describe());
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
    for (const auto& value : request.header_values("Authorization")) {
      EXPECT_EQ(value.find("t0k"), std::string::npos);
      EXPECT_FALSE(value.starts_with("Bearer"));
    }
  }
  // Checks the expectations set on other, whose route was set for four requests.
  other.verify();
}

// Schemes are case-insensitive: an upper-case one is an absolute URL like any other, in
// the path, in the base URL and in a redirect, and the credential still goes only to the
// base URL's origin.
TEST_F(ApiCommands, SchemesInAnyCaseAreAbsoluteUrls) {
  FakeServer other;
  // Host and port strings, so that each case can write the scheme in whatever case it tests.
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  const std::string other_host = "127.0.0.1:" + std::to_string(other.port());
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool at_base;  // which server must answer: the base's, with the credential, or the other
    std::string want_err;
  };
  const std::string warning =
      "warning: the credential was not sent to " + other.url() + ", which is not the configured server\n";
  const std::vector<Case> cases = {
      {"upper case, same origin", {"api", "HTTP://" + host + "/x"}, true, ""},
      {"mixed case, same origin", {"api", "hTtP://" + host + "/x"}, true, ""},
      {"upper case, another origin", {"api", "HTTP://" + other_host + "/x"}, false, warning},
      {"upper-case base, path", {"--url", "HTTP://" + host, "api", "/x"}, true, ""},
      {"upper-case base, absolute URL in lower case",
       {"--url", "HTTP://" + host, "api", "http://" + host + "/x"},
       true,
       ""},
      {"upper-case base, another origin",
       {"--url", "HTTP://" + host, "api", "http://" + other_host + "/x"},
       false,
       warning},
      {"redirect to an upper-case URL elsewhere", {"api", "/away"}, false, warning},
  };
  // Used only by the last case: the base answers /away with a redirect whose scheme is upper case
  // and whose host is the other server.
  server.on("GET", "/away").redirect(302, "HTTP://" + other_host + "/x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A route for /x is added on the server expected to answer, for that case only.
    FakeServer& reached = c.at_base ? server : other;
    reached.on("GET", "/x").reply(200, c.at_base ? R"({"at":"base"})" : R"({"at":"other"})");
    // Counting before the run lets the case check that exactly one new request reached the
    // expected server, and then inspect that request.
    const auto before = reached.requests().size();
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.at_base ? "{\n  \"at\": \"base\"\n}\n" : "{\n  \"at\": \"other\"\n}\n");
    EXPECT_EQ(r.err, c.want_err);
    const auto requests = reached.requests();
    ASSERT_EQ(requests.size(), before + 1);
    // The key header is present only on requests that reach the base server's origin, whatever the
    // case of the scheme.
    EXPECT_EQ(requests.back().header("x-vaxtel-api-key"), c.at_base ? std::optional<std::string>("k3y") : std::nullopt);
  }
  other.verify();
}

TEST_F(ApiCommands, FailuresAreReportedOnce) {
  const std::string forbidden = R"({"message":"admins only","status":403})";
  // The method is checked before anything is sent and is named upper-cased in the message. Body
  // problems are reported as bare parse or read errors. A 401 here is an ordinary API error with
  // no login hint, a 403 shows the server's whole body, and a 2xx page that is not JSON fails at
  // parsing.
  const std::vector<FailureCase> cases = {
      {.name = "OPTIONS refused before sending",
       .args = {"api", "-X", "OPTIONS", "/api/x"},
       .want = "Unexpected response: Unknown HTTP method: OPTIONS"},
      {.name = "head refused upper-cased",
       .args = {"api", "-X", "head", "/api/x"},
       .want = "Unexpected response: Unknown HTTP method: HEAD"},
      {.name = "body not JSON",
       .args = {"api", "-X", "POST", "/api/x", "--body", "{'a':1}"},
       .want = "key must be a string at line 1 column 2"},
      {.name = "empty body value",
       .args = {"api", "-X", "POST", "/api/x", "--body", ""},
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "body file missing",
       .args = {"api", "-X", "POST", "/api/x", "--body", "@/nonexistent/b.json"},
       .want = "Cannot read /nonexistent/b.json: No such file or directory"},
      {.name = "403 with the whole body",
       .args = {"api", "/api/x"},
       .route = "/api/x?",
       .status = 403,
       .reply = forbidden,
       .want = "API error (403 Forbidden): " + forbidden},
      {.name = "401 is no login hint",
       .args = {"api", "/api/x"},
       .route = "/api/x?",
       .status = 401,
       .want = "API error (401 Unauthorized): "},
      {.name = "404 plain text",
       .args = {"api", "/api/x"},
       .route = "/api/x?",
       .status = 404,
       .reply = "not here",
       .want = "API error (404 Not Found): not here"},
      {.name = "500",
       .args = {"api", "/api/x"},
       .route = "/api/x?",
       .status = 500,
       .reply = "oops",
       .want = "API error (500 Internal Server Error): oops"},
      {.name = "a 2xx page that is not JSON",
       .args = {"api", "/api/x"},
       .route = "/api/x?",
       .reply = "<html><body>Sign in</body></html>",
       .want = "expected value at line 1 column 1"},
  };
  check_failures(server, {}, cases,
                 RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}, .home = &home});
}

}  // namespace
}  // namespace vaxtel::test

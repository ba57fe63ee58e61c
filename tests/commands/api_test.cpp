// The raw api command run in-process against loopback servers: methods in any case,
// bodies from text, file and standard input sent re-serialised, the reply printed sorted
// in both modes, the credential withheld from other origins, and failures.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

// Cases and run options name only what they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

class ApiE2e : public FakeServerTest {
 protected:
  RunResult run(const std::vector<std::string>& args, const std::optional<std::string>& stdin_text = std::nullopt) {
    return run_in_process(args, RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}},
                                    .stdin_text = stdin_text,
                                    .home = &home});
  }

  TestHome home;
};

TEST_F(ApiE2e, SendsTheRequestAsAskedAndPrintsTheReplySorted) {
  const auto body_file = home.home() / "body.json";
  write_file(body_file, "{\"name\": \"Blog\",\n \"domain\": \"blog.test\"}\n");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> stdin_text;
    std::string method;
    std::string target;  // path and exact query
    std::string want_body;
    std::string reply;
    std::string want_out;
  };
  const std::string reply = R"({"z":1,"a":{"y":true,"b":[2,1]}})";
  const std::string sorted =
      "{\n  \"a\": {\n    \"b\": [\n      2,\n      1\n    ],\n    \"y\": true\n  },\n  \"z\": 1\n}\n";
  const std::vector<Case> cases = {
      {"default GET", {"api", "/api/me"}, std::nullopt, "GET", "/api/me?", "", reply, sorted},
      {"get", {"api", "-X", "get", "/api/websites?page=2"}, std::nullopt, "GET", "/api/websites?page=2", "", reply,
       sorted},
      {"Get, --json changes nothing", {"--json", "api", "--method", "Get", "/api/me"}, std::nullopt, "GET",
       "/api/me?", "", reply, sorted},
      {"PATCH with literal text", {"api", "-X", "PATCH", "/api/websites/w1", "--body", R"({"b": 1, "a": [1, 2]})"},
       std::nullopt, "PATCH", "/api/websites/w1?", R"({"a":[1,2],"b":1})", "{}", "{}\n"},
      {"put from a file", {"api", "-X", "put", "/api/websites/w1", "--body", std::string("@").append(body_file.string())}, std::nullopt,
       "PUT", "/api/websites/w1?", R"({"domain":"blog.test","name":"Blog"})", "[]", "[]\n"},
      {"POST from standard input", {"api", "-X", "POST", "/api/x", "--body", "@-"}, "  {\"k\": \"v\"}\n", "POST",
       "/api/x?", R"({"k":"v"})", "\"done\"", "\"done\"\n"},
      {"DELETE with an empty reply prints null", {"api", "-X", "DELETE", "/api/x/1"}, std::nullopt, "DELETE",
       "/api/x/1?", "", "", "null\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on(c.method, c.target).with_header("x-vaxtel-api-key", "k3y").with_body(c.want_body).reply(200, c.reply);
    const RunResult r = run(c.args, c.stdin_text);
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, "");
    const auto last = server.requests().back();
    EXPECT_EQ(last.header("Content-Type"),
              c.want_body.empty() ? std::nullopt : std::optional<std::string>("application/json"));
  }
}

TEST_F(ApiE2e, CredentialGoesOnlyToTheBaseUrlsOrigin) {
  FakeServer other;
  other.on("GET", "/x").reply(200, R"({"at":"other"})").times(2);
  server.on("GET", "/api/me").with_header("x-vaxtel-api-key", "k3y").reply(200, R"({"at":"base"})");
  struct Case {
    std::string name;
    std::string path;
    std::string want_out;
    std::string want_err;
  };
  const std::string warning =
      "warning: the credential was not sent to " + other.url() + ", which is not the configured server\n";
  const std::vector<Case> cases = {
      {"absolute URL of the base", server.url() + "/api/me", "{\n  \"at\": \"base\"\n}\n", ""},
      {"absolute URL elsewhere", other.url() + "/x", "{\n  \"at\": \"other\"\n}\n", warning},
      {"path that moves the host", "@127.0.0.1:" + std::to_string(other.port()) + "/x",
       "{\n  \"at\": \"other\"\n}\n", warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run({"api", c.path});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
  }
  for (const auto& request : other.requests()) {
    SCOPED_TRACE(request.describe());
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
  }
  other.verify();
}

// Schemes are case-insensitive: an upper-case one is an absolute URL like any other, in
// the path, in the base URL and in a redirect, and the credential still goes only to the
// base URL's origin.
TEST_F(ApiE2e, SchemesInAnyCaseAreAbsoluteUrls) {
  FakeServer other;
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
      {"upper-case base, absolute URL in lower case", {"--url", "HTTP://" + host, "api", "http://" + host + "/x"},
       true, ""},
      {"upper-case base, another origin", {"--url", "HTTP://" + host, "api", "http://" + other_host + "/x"}, false,
       warning},
      {"redirect to an upper-case URL elsewhere", {"api", "/away"}, false, warning},
  };
  server.on("GET", "/away").redirect(302, "HTTP://" + other_host + "/x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer& reached = c.at_base ? server : other;
    reached.on("GET", "/x").reply(200, c.at_base ? R"({"at":"base"})" : R"({"at":"other"})");
    const auto before = reached.requests().size();
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.at_base ? "{\n  \"at\": \"base\"\n}\n" : "{\n  \"at\": \"other\"\n}\n");
    EXPECT_EQ(r.err, c.want_err);
    const auto requests = reached.requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().header("x-vaxtel-api-key"),
              c.at_base ? std::optional<std::string>("k3y") : std::nullopt);
  }
  other.verify();
}

TEST_F(ApiE2e, FailuresAreReportedOnce) {
  const std::string forbidden = R"({"message":"admins only","status":403})";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;  // 0: nothing may be sent
    std::string reply;
    std::string want_message;
  };
  const std::vector<Case> cases = {
      {"OPTIONS refused before sending", {"api", "-X", "OPTIONS", "/api/x"}, 0, "",
       "Unexpected response: Unknown HTTP method: OPTIONS"},
      {"head refused", {"api", "-X", "head", "/api/x"}, 0, "", "Unexpected response: Unknown HTTP method: HEAD"},
      {"body not JSON", {"api", "-X", "POST", "/api/x", "--body", "{'a':1}"}, 0, "",
       "key must be a string at line 1 column 2"},
      {"body file missing", {"api", "-X", "POST", "/api/x", "--body", "@/nonexistent/b.json"}, 0, "",
       "Cannot read /nonexistent/b.json: No such file or directory"},
      {"403 with the whole body", {"api", "/api/x"}, 403, forbidden, "API error (403 Forbidden): " + forbidden},
      {"500", {"api", "/api/x"}, 500, "oops", "API error (500 Internal Server Error): oops"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status != 0) server.on("GET", "/api/x").reply(c.status, c.reply).times(2);
    const auto before = server.requests().size();
    const RunResult human = run(c.args);
    EXPECT_EQ(human.exit_code, 1) << human;
    EXPECT_EQ(human.out, "");
    EXPECT_EQ(human.err, c.want_message + "\n");
    std::vector<std::string> json_args = c.args;
    json_args.insert(json_args.begin(), "--json");
    const RunResult json = run(json_args);
    EXPECT_EQ(json.exit_code, 1) << json;
    EXPECT_EQ(json.out, nlohmann::json({{"error", c.want_message}}).dump() + "\n");
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(server.requests().size(), before + (c.status != 0 ? 2 : 0));
  }
}

}  // namespace
}  // namespace vaxtel::test

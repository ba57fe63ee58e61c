// The track command run in-process against the loopback server: the exact body bytes, no
// credential on the wire, which --url and -w mean what, and the printed answer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

// Cases and run options name only what they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

class TrackE2e : public FakeServerTest {};

TEST_F(TrackE2e, SendsTheExactBodyWithoutCredential) {
  struct Case {
    std::string name;
    std::vector<std::string> args;  // after the global --url
    Env env;
    std::string want_body;
  };
  const std::vector<Case> cases = {
      {"name and website only", {"track", "signup", "-w", "w1"}, {{"VAXTEL_API_KEY", "k3y"}},
       R"({"type":"event","payload":{"website":"w1","name":"signup"}})"},
      {"own --url is the page, global stays the server; own -w wins",
       {"-w", "global", "track", "buy", "--url", "/pricing?plan=pro", "-w", "own", "--hostname", "Shop.Test",
        "--data", R"({"z": [1, 2], "a": {"y": null, "b": "x"}})"},
       {{"VAXTEL_TOKEN", "t0k"}},
       R"({"type":"event","payload":{"website":"own","hostname":"Shop.Test","url":"/pricing?plan=pro",)"
       R"("name":"buy","data":{"a":{"b":"x","y":null},"z":[1,2]}}})"},
      {"global -w alone", {"-w", "global", "track", "e", "--data", "42"}, {{"VAXTEL_API_KEY", "k3y"}},
       R"({"type":"event","payload":{"website":"global","name":"e","data":42}})"},
      {"VAXTEL_URL is no page URL", {"track", "e"}, {{"VAXTEL_API_KEY", "k3y"}, {"VAXTEL_WEBSITE", "w9"}},
       R"({"type":"event","payload":{"website":"w9","name":"e"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", "/api/send?")
        .with_header("Content-Type", "application/json")
        .with_body(c.want_body)
        .reply(200, R"({"sessionId":"s1"})");
    std::vector<std::string> args = {"--url", server.url()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run_in_process(args, RunOptions{.env = c.env});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.err, "Event sent\nResponse\n  Session ID: s1\n");
  }
  for (const auto& request : server.requests()) {
    SCOPED_TRACE(request.describe());
    EXPECT_FALSE(request.has_header("Authorization"));
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
  }
}

TEST_F(TrackE2e, PrintsTheAnswerOrReportsTheFailure) {
  struct Case {
    std::string name;
    std::vector<std::string> extra;
    int status;  // 0: nothing may be sent
    std::string reply;
    int want_exit;
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"all three members", {}, 200, R"({"cache":"c1","visitId":"v1","sessionId":"s1"})", 0, "",
       "Event sent\nResponse\n  Session ID: s1\n  Visit ID: v1\n  Cache: c1\n"},
      {"json, missing members null", {"--json"}, 200, R"({"visitId":"v1"})", 0,
       "{\n  \"cache\": null,\n  \"sessionId\": null,\n  \"visitId\": \"v1\"\n}\n", ""},
      {"all null", {}, 200, R"({"cache":null,"sessionId":null,"visitId":null})", 0, "", "Event sent\nResponse\n"},
      {"data is never a file", {"--data", "@event.json"}, 0, "", 1, "",
       "Invalid JSON data: expected value at line 1 column 1\n"},
      {"invalid data, json", {"--json", "--data", "{"}, 0, "", 1,
       "{\"error\":\"Invalid JSON data: EOF while parsing an object at line 1 column 1\"}\n", ""},
      {"refused", {}, 401, "{}", 1, "", "Not authenticated\n"},
      {"server error", {"--json"}, 400, R"({"message":"unknown website"})", 1,
       "{\"error\":\"API error (400 Bad Request): unknown website\"}\n", ""},
      {"empty answer", {}, 200, "", 1, "", "EOF while parsing a value at line 1 column 0\n"},
  };
  const Env env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}, {"VAXTEL_WEBSITE", "w1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status != 0) server.on("POST", "/api/send").reply(c.status, c.reply);
    const auto before = server.requests().size();
    std::vector<std::string> args = {"track", "e"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = run_in_process(args, RunOptions{.env = env});
    EXPECT_EQ(r.exit_code, c.want_exit) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(server.requests().size(), before + (c.status != 0 ? 1 : 0));
  }
}

}  // namespace
}  // namespace vaxtel::test

// The me command run in-process against the loopback server: each subcommand's request
// (method, path, query, credential, body) and what it prints, in human and JSON form.
#include <optional>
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

class MeE2e : public FakeServerTest {
 protected:
  Env env() const { return {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}; }
};

TEST_F(MeE2e, EachSubcommandSendsItsRequestAndPrintsTheAnswer) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string route;  // path and exact query
    std::string want_body;
    std::string reply;
    std::string want_out;
    std::string want_err;
  };
  const std::string profile = R"({"username":"ada","id":"u1","role":"admin","createdAt":null})";
  const std::string websites =
      R"({"data":[{"id":"w1","name":"Blog","domain":"blog.test"},{"id":"w2","name":"Shop","domain":null}],"count":27})";
  const std::vector<Case> cases = {
      {"bare me is the profile", {"me"}, "GET", "/api/me?", "", profile, "",
       "Profile\n  id: u1\n  role: admin\n  username: ada\n"},
      {"profile, json", {"me", "profile", "--json"}, "GET", "/api/me?", "", profile,
       "{\n  \"createdAt\": null,\n  \"id\": \"u1\",\n  \"role\": \"admin\",\n  \"username\": \"ada\"\n}\n", ""},
      {"password", {"me", "password", "--current", "old pw", "--new", "n3w"}, "POST", "/api/me/password?",
       R"({"currentPassword":"old pw","newPassword":"n3w"})", "{}", "", "Password changed successfully.\n"},
      {"password, json", {"--json", "me", "password", "--current", "a", "--new", "b"}, "POST", "/api/me/password?",
       R"({"currentPassword":"a","newPassword":"b"})", R"({"ok":true})", "{\n  \"ok\": true\n}\n", ""},
      {"websites, defaults", {"me", "websites"}, "GET", "/api/me/websites?page=1&pageSize=25", "", websites, "",
       "My Websites\n"
       "  ID  Name  Domain   \n"
       "  --  ----  ---------\n"
       "  w1  Blog  blog.test\n"
       "  w2  Shop  -        \n"
       "  Showing 1-25 of 27 (page 1 of 2)\n"},
      {"websites, query last", {"me", "websites", "-q", "shop", "--page", "2", "--page-size", "10"}, "GET",
       "/api/me/websites?page=2&pageSize=10&query=shop", "", websites, "",
       "My Websites\n"
       "  ID  Name  Domain   \n"
       "  --  ----  ---------\n"
       "  w1  Blog  blog.test\n"
       "  w2  Shop  -        \n"
       "  Showing 11-20 of 27 (page 2 of 3)\n"},
      {"teams, json", {"me", "teams", "--json"}, "GET", "/api/me/teams?page=1&pageSize=25", "",
       R"({"data":[{"name":"Core","id":"t1"}],"count":1})",
       "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"id\": \"t1\",\n      \"name\": \"Core\"\n    }\n  ]\n}\n",
       ""},
      {"teams, empty", {"me", "teams", "--query", "x y"}, "GET", "/api/me/teams?page=1&pageSize=25&query=x+y", "",
       R"({"data":[],"count":0})", "", "My Teams\n  (no results)\n  Showing 1-0 of 0 (page 1 of 0)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on(c.method, c.route).with_header("x-vaxtel-api-key", "k3y").with_body(c.want_body).reply(200, c.reply);
    const RunResult r = run_in_process(c.args, RunOptions{.env = env()});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
    const auto last = server.requests().back();
    EXPECT_EQ(last.header("Content-Type"),
              c.want_body.empty() ? std::nullopt : std::optional<std::string>("application/json"));
  }
}

TEST_F(MeE2e, FailuresAreReportedOnce) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;  // 0: no request may arrive
    std::string reply;
    std::string want_message;
  };
  const std::vector<Case> cases = {
      {"password without --current sends nothing", {"me", "password", "--new", "x"}, 0, "",
       "--current is required"},
      {"password without --new sends nothing", {"me", "password", "--current", "x"}, 0, "", "--new is required"},
      {"refused", {"me"}, 401, R"({"message":"expired"})", "Not authenticated"},
      {"server message", {"me"}, 500, R"({"message":"db down"})", "API error (500 Internal Server Error): db down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status != 0) server.on("GET", "/api/me").reply(c.status, c.reply).times(2);
    const auto before = server.requests().size();
    const RunResult human = run_in_process(c.args, RunOptions{.env = env()});
    EXPECT_EQ(human.exit_code, 1) << human;
    EXPECT_EQ(human.out, "");
    EXPECT_EQ(human.err, c.want_message + "\n");
    std::vector<std::string> json_args = c.args;
    json_args.push_back("--json");
    const RunResult json = run_in_process(json_args, RunOptions{.env = env()});
    EXPECT_EQ(json.exit_code, 1) << json;
    EXPECT_EQ(json.out, "{\"error\":\"" + c.want_message + "\"}\n");
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(server.requests().size(), before + (c.status != 0 ? 2 : 0));
  }
}

// An empty credential still is one: it is sent empty rather than falling through.
TEST_F(MeE2e, EmptyCredentialsAreSentEmpty) {
  server.on("GET", "/api/me").with_header("x-vaxtel-api-key", "").reply(200, "{}");
  server.on("GET", "/api/me").with_header("Authorization", "Bearer").reply(200, "{}");
  TestHome home;
  write_file(home.config_home() / "vaxtel" / "config.toml", "api_key = \"\"\ntoken = \"t\"\n");
  const RunResult stored_key = run_in_process({"--url", server.url(), "me"}, RunOptions{.home = &home});
  EXPECT_EQ(stored_key.exit_code, 0) << stored_key;
  const RunResult empty_token =
      run_in_process({"--url", server.url(), "me"}, RunOptions{.env = {{"VAXTEL_TOKEN", ""}}});
  EXPECT_EQ(empty_token.exit_code, 0) << empty_token;
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].has_header("Authorization"));
  EXPECT_FALSE(requests[1].has_header("x-vaxtel-api-key"));
}

}  // namespace
}  // namespace vaxtel::test

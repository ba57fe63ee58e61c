// Tests of the me command run in-process against the loopback server: requests, the
// profile's field lines, the list tables with their pagination, and failures.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/command_outcome.hpp"
#include "cli/commands/me.hpp"
#include "tests/support/fake_server.hpp"

// Records in the cases name only the members they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::cli {
namespace {

using testing::outcome;

// Runs the me command in-process against the fake server with a client that holds a bearer token.
class MeCommandTest : public test::FakeServerTest {
 protected:
  // clear() empties the capture first, so each call's expectations see only its own run.
  Result<void, CliError> run(const std::optional<MeCommand>& command, OutputMode mode) {
    captured.clear();
    // No record is what a bare `me` reads as.
    return testing::run_command(command.value_or(MeCommand{}), captured.output(mode), {.client = client});
  }

  // The server rules below require this token as a Bearer header.
  api::ApiClient client = api::new_client_with_token(server.url(), "t0k");
  testing::CapturedOutput captured;
};

// Human output goes to the error stream as sorted key: value lines, dropping the null createdAt
// and writing the array compactly. JSON mode writes the whole answer to standard output with keys
// sorted.
TEST_F(MeCommandTest, ProfilePrintsTheUserAsFieldsOrJson) {
  const std::string answer = R"({"username":"ada","id":"u1","isAdmin":true,"createdAt":null,"teams":["t"]})";
  // times(3) serves the three runs below from one rule.
  server.on("GET", "/api/me?").with_header("Authorization", "Bearer t0k").reply(200, answer).times(3);
  const std::string human = "Profile\n  id: u1\n  isAdmin: true\n  teams: [\"t\"]\n  username: ada\n";
  // A missing record runs as the profile view.
  EXPECT_EQ(outcome(run(std::nullopt, OutputMode::Human)), "ok");
  EXPECT_EQ(captured.err.str(), human);
  EXPECT_EQ(captured.out.str(), "");
  EXPECT_EQ(outcome(run(MeCommand{MeProfile{}}, OutputMode::Human)), "ok");
  EXPECT_EQ(captured.err.str(), human);
  EXPECT_EQ(outcome(run(MeCommand{MeProfile{}}, OutputMode::Json)), "ok");
  EXPECT_EQ(captured.out.str(),
            "{\n  \"createdAt\": null,\n  \"id\": \"u1\",\n  \"isAdmin\": true,\n  \"teams\": [\n    \"t\"\n  ],\n"
            "  \"username\": \"ada\"\n}\n");
  EXPECT_EQ(captured.err.str(), "");
}

// Each password is required and checked before any request, --current first. The body rule matches
// only the exact JSON carrying both passwords.
TEST_F(MeCommandTest, PasswordChangeNeedsBothPasswords) {
  server.on("POST", "/api/me/password?")
      .with_header("Authorization", "Bearer t0k")
      .with_body(R"({"currentPassword":"old","newPassword":"new pw"})")
      .reply(200, R"({"ok":true})")
      .times(2);
  struct Case {
    std::string name;
    MePassword args;
    OutputMode mode;
    std::string want;
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"neither", {}, OutputMode::Human, "Other: --current is required", "", ""},
      {"no current", {.new_ = "new pw"}, OutputMode::Human, "Other: --current is required", "", ""},
      {"no new", {.current = "old"}, OutputMode::Human, "Other: --new is required", "", ""},
      {"changed", {.current = "old", .new_ = "new pw"}, OutputMode::Human, "ok", "",
       "Password changed successfully.\n"},
      {"changed, json", {.current = "old", .new_ = "new pw"}, OutputMode::Json, "ok", "{\n  \"ok\": true\n}\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(run(MeCommand{c.args}, c.mode)), c.want);
    EXPECT_EQ(captured.out.str(), c.want_out);
    EXPECT_EQ(captured.err.str(), c.want_err);
  }
  // Neither password ever appears in what was printed.
  EXPECT_EQ(server.requests().size(), 2u);
}

// Pagination, worked through: page 1 of size 25 with four rows gives 1-4 of 4 on one page. Page 2
// of size 1 gives 2-2 of 3 on page 2 of 3. An empty list gives 1-0 of 0 and page 1 of 0. A count
// that is not an integer, or doesn't fit in 64 bits, drops the line.
TEST_F(MeCommandTest, ListsPrintATableAndThePage) {
  struct Case {
    std::string name;
    MeCommand command;
    std::string route;  // path with the exact query expected
    std::string answer;
    OutputMode mode;
    std::string want_out;
    std::string want_err;
  };
  // Non-string cells print as - and a non-object row as all dashes. Members outside the columns,
  // such as domain for teams, are not shown. An answer without a data array falls back to key:
  // value lines, and data that is an object prints compactly on one line. Control characters in
  // cells are escaped.
  const std::vector<Case> cases = {
      {"websites, defaults",
       MeWebsites{.page = 1, .page_size = 25},
       "/api/me/websites?page=1&pageSize=25",
       R"({"data":[{"id":"w1","name":"Blog","domain":"blog.test"},{"id":7,"name":"Shop","domain":null},)"
       R"({"name":"Docs"},"odd"],"count":4})",
       OutputMode::Human,
       "",
       "My Websites\n"
       "  ID  Name  Domain   \n"
       "  --  ----  ---------\n"
       "  w1  Blog  blog.test\n"
       "  -   Shop  -        \n"
       "  -   Docs  -        \n"
       "  -   -     -        \n"
       "  Showing 1-4 of 4 (page 1 of 1)\n"},
      {"websites, query after the page",
       MeWebsites{.page = 2, .page_size = 1, .query = "shop"},
       "/api/me/websites?page=2&pageSize=1&query=shop",
       R"({"data":[{"id":"w2","name":"Shop","domain":"shop.test"}],"count":3})",
       OutputMode::Human,
       "",
       "My Websites\n"
       "  ID  Name  Domain   \n"
       "  --  ----  ---------\n"
       "  w2  Shop  shop.test\n"
       "  Showing 2-2 of 3 (page 2 of 3)\n"},
      {"teams, empty list",
       MeTeams{.page = 1, .page_size = 25},
       "/api/me/teams?page=1&pageSize=25",
       R"({"data":[],"count":0})",
       OutputMode::Human,
       "",
       "My Teams\n  (no results)\n  Showing 1-0 of 0 (page 1 of 0)\n"},
      {"teams, count not an integer",
       MeTeams{.page = 1, .page_size = 25},
       "/api/me/teams?page=1&pageSize=25",
       R"({"data":[{"id":"t1","name":"Core","domain":"x"}],"count":1.0})",
       OutputMode::Human,
       "",
       "My Teams\n  ID  Name\n  --  ----\n  t1  Core\n"},
      {"count beyond 64 bits",
       MeTeams{.page = 1, .page_size = 25},
       "/api/me/teams?page=1&pageSize=25",
       R"({"data":[],"count":18446744073709551615})",
       OutputMode::Human,
       "",
       "My Teams\n  (no results)\n"},
      {"no data member: fields, no page",
       MeTeams{.page = 1, .page_size = 25},
       "/api/me/teams?page=1&pageSize=25",
       R"({"count":2,"teams":[1]})",
       OutputMode::Human,
       "",
       "My Teams\n  count: 2\n  teams: [1]\n"},
      {"data not an array",
       MeWebsites{.page = 1, .page_size = 25},
       "/api/me/websites?page=1&pageSize=25",
       R"({"data":{"id":"w"}})",
       OutputMode::Human,
       "",
       "My Websites\n  data: {\"id\":\"w\"}\n"},
      {"json, whole answer",
       MeWebsites{.page = 1, .page_size = 25},
       "/api/me/websites?page=1&pageSize=25",
       R"({"data":[{"name":"B","id":"w1"}],"count":1})",
       OutputMode::Json,
       "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"id\": \"w1\",\n      \"name\": \"B\"\n    }\n  ]\n}\n",
       ""},
      {"cells escaped",
       MeTeams{.page = 1, .page_size = 25},
       "/api/me/teams?page=1&pageSize=25",
       R"({"data":[{"id":"t\n1","name":"a\u001b[2Jb"}]})",
       OutputMode::Human,
       "",
       "My Teams\n  ID    Name     \n  ----  ---------\n  t\\n1  a\\x1b[2Jb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own route rule, with the page keys before the query.
    server.on("GET", c.route).with_header("Authorization", "Bearer t0k").reply(200, c.answer);
    EXPECT_EQ(outcome(run(c.command, c.mode)), "ok");
    EXPECT_EQ(captured.out.str(), c.want_out);
    EXPECT_EQ(captured.err.str(), c.want_err);
  }
}

// A failed request prints nothing in either mode. A 403 with an empty body reads as Not
// authenticated, a server message is carried with its status, and an empty 200 body is a JSON
// parse error.
TEST_F(MeCommandTest, FailuresPrintNothing) {
  struct Case {
    std::string name;
    MeCommand command;
    std::string method;
    std::string path;
    int status;
    std::string body;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"profile refused", MeProfile{}, "GET", "/api/me", 403, "", "Api: Not authenticated"},
      {"server message", MeWebsites{.page = 1, .page_size = 25}, "GET", "/api/me/websites", 500,
       R"({"message":"boom"})", "Api: API error (500 Internal Server Error): boom"},
      {"empty answer", MeTeams{.page = 1, .page_size = 25}, "GET", "/api/me/teams", 200, "",
       "Api: EOF while parsing a value at line 1 column 0"},
      {"password refused", MePassword{.current = "a", .new_ = "b"}, "POST", "/api/me/password", 400,
       R"({"message":"too short"})", "Api: API error (400 Bad Request): too short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // times(2) because each case runs once per output mode.
    server.on(c.method, c.path).reply(c.status, c.body).times(2);
    for (const auto mode : {OutputMode::Human, OutputMode::Json}) {
      // outcome renders an error as its kind followed by its message.
      EXPECT_EQ(outcome(run(c.command, mode)), c.want);
      EXPECT_EQ(captured.out.str(), "");
      EXPECT_EQ(captured.err.str(), "");
    }
  }
}

}  // namespace
}  // namespace vaxtel::cli

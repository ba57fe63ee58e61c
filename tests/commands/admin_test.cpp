// The admin subcommands in-process (parse, dispatch, print) against the loopback server:
// the three server-wide lists with their paging and tables of string cells, the server
// configuration asked for without a credential yet refused when none is configured,
// --json documents, failures and usage errors (the bare group: tests/e2e/help_test.cpp).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/error.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

// The server's configuration reply. k_config_pretty is the same document as the CLI prints it on
// standard output, indented by two spaces with its keys sorted.
const std::string k_config = R"({"version":"2.1","telemetry":false,"trackerScriptName":null})";
const std::string k_config_pretty =
    "{\n  \"telemetry\": false,\n  \"trackerScriptName\": null,\n  \"version\": \"2.1\"\n}\n";

class AdminCommands : public FakeServerTest {
 protected:
  // The global options and the "admin" group name, passed to check_cases as the prefix for each
  // table, whose args name only the subcommand.
  std::vector<std::string> common() const { return {"--url", server.url(), "--api-key", "k3y", "admin"}; }
  std::vector<std::string> json_common() const {
    std::vector<std::string> args = common();
    // --json is put at the very front, which shows it is accepted as a global option ahead of
    // --url.
    args.insert(args.begin(), "--json");
    return args;
  }
};

// Human output goes to standard error as a titled table of string cells. A number id, a null date,
// a non-string name and a row that is not an object all print "-". Each column is as wide as its
// widest cell or header. Page and page size default to 1 and 25, and given values, even 0 and -2,
// pass through unchecked. Both a bare array and a {data, count} envelope are listed, and when data
// is not an array the reply is printed as JSON on standard output under the heading.
TEST_F(AdminCommands, EachSubcommandSendsItsRequestAndPrintsForAPerson) {
  // The config route ends in "?" with an empty query, like every route here without parameters.
  const std::vector<GroupCase> cases = {
      {.name = "users with the default page",
       .args = {"users"},
       .route = "/api/admin/users?page=1&pageSize=25",
       .reply = R"({"data":[{"id":"u1","username":"ada","role":"admin","createdAt":"2024-01-01T00:00:00Z"},)"
                R"({"id":2,"username":"bob","role":"user","createdAt":null},"odd"],"count":3})",
       .want_err = "Admin Users\n"
                   "  ID  Username  Role   Created             \n"
                   "  --  --------  -----  --------------------\n"
                   "  u1  ada       admin  2024-01-01T00:00:00Z\n"
                   "  -   bob       user   -                   \n"
                   "  -   -         -      -                   \n"},
      {.name = "teams with paging",
       .args = {"teams", "--page", "3", "--page-size", "100"},
       .route = "/api/admin/teams?page=3&pageSize=100",
       .reply = R"([{"id":"t1","name":"Core","createdAt":"2024-02-02"},{"id":"t2","name":["x"]}])",
       .want_err = "Admin Teams\n"
                   "  ID  Name  Created   \n"
                   "  --  ----  ----------\n"
                   "  t1  Core  2024-02-02\n"
                   "  t2  -     -         \n"},
      {.name = "websites with a zero and a negative",
       .args = {"websites", "--page-size", "0", "--page=-2"},
       .route = "/api/admin/websites?page=-2&pageSize=0",
       .reply = R"({"data":[{"id":"w1","name":"Blog"},{"id":"w2","name":"Shop","domain":"shop.test"}],"count":90})",
       .want_err = "Admin Websites\n"
                   "  ID  Name  Domain   \n"
                   "  --  ----  ---------\n"
                   "  w1  Blog  -        \n"
                   "  w2  Shop  shop.test\n"},
      {.name = "an empty list, no pagination line",
       .args = {"users"},
       .route = "/api/admin/users?page=1&pageSize=25",
       .reply = R"({"data":[],"count":0})",
       .want_err = "Admin Users\n  (no results)\n"},
      {.name = "a list without data goes to standard output",
       .args = {"teams"},
       .route = "/api/admin/teams?page=1&pageSize=25",
       .reply = R"({"data":"none"})",
       .want_out = "{\n  \"data\": \"none\"\n}\n",
       .want_err = "Admin Teams\n"},
      {.name = "config: the heading for a person, the JSON on standard output",
       .args = {"config"},
       .route = "/api/config?",
       .reply = k_config,
       .want_out = k_config_pretty,
       .want_err = "Server Configuration\n"},
  };
  check_cases(server, common(), cases);
}

// With --json, the reply alone is printed on standard output, sorted and indented, with the
// envelope kept, and no case expects a heading.
TEST_F(AdminCommands, JsonPrintsOnlyTheAnswer) {
  const std::vector<GroupCase> cases = {
      {.name = "users, envelope included",
       .args = {"users"},
       .route = "/api/admin/users?page=1&pageSize=25",
       .reply = R"({"data":[{"username":"ada","id":"u1"}],"count":1})",
       .want_out = "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"id\": \"u1\",\n      \"username\": \"ada\"\n"
                   "    }\n  ]\n}\n"},
      {.name = "teams",
       .args = {"teams"},
       .route = "/api/admin/teams?page=1&pageSize=25",
       .reply = "[]",
       .want_out = "[]\n"},
      {.name = "websites",
       .args = {"websites"},
       .route = "/api/admin/websites?page=1&pageSize=25",
       .reply = R"({"data":null})",
       .want_out = "{\n  \"data\": null\n}\n"},
      {.name = "config", .args = {"config"}, .route = "/api/config?", .reply = k_config, .want_out = k_config_pretty},
  };
  check_cases(server, json_common(), cases);
}

// Both 403 and 401 become "Not authenticated", and a 401 message from the server is dropped. An
// empty 2xx config reply fails as a JSON parse error, and a 500 shows its status text with the
// server's message.
TEST_F(AdminCommands, FailuresEndWithTheReportAlone) {
  const std::vector<FailureCase> cases = {
      {.name = "users refused",
       .args = {"users"},
       .route = "/api/admin/users?page=1&pageSize=25",
       .status = 403,
       .want = "Not authenticated"},
      {.name = "a config the server keeps to itself",
       .args = {"config"},
       .route = "/api/config?",
       .status = 401,
       .reply = R"({"message":"login first"})",
       .want = "Not authenticated"},
      {.name = "config with an empty answer",
       .args = {"config"},
       .route = "/api/config?",
       .reply = "",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "websites with a server message",
       .args = {"websites"},
       .route = "/api/admin/websites?page=1&pageSize=25",
       .status = 500,
       .reply = R"({"message":"db down"})",
       .want = "API error (500 Internal Server Error): db down"},
  };
  check_failures(server, common(), cases);
}

// The request goes without a credential and without a request line, whichever credential
// is configured; the answer is still logged.
TEST_F(AdminCommands, ConfigIsAskedForWithoutACredential) {
  // Three answers, one for each credential set in the loop below.
  server.on("GET", "/api/config?").reply(200, k_config).times(3);
  // An API key alone, a token alone, and both together.
  const std::vector<std::vector<std::string>> credentials = {
      {"--api-key", "k3y"}, {"--token", "t0k"}, {"--token", "t0k", "--api-key", "k3y"}};
  for (const auto& credential : credentials) {
    SCOPED_TRACE(credential.back());
    // --verbose together with SPDLOG_LEVEL=debug turns logging on, so the check below can show
    // that no request line is logged while the response still is. NO_COLOR keeps the log as plain
    // text for comparison.
    std::vector<std::string> args = {"--verbose", "--url", server.url()};
    args.insert(args.end(), credential.begin(), credential.end());
    args.insert(args.end(), {"admin", "config"});
    const RunResult r = run_in_process(args, RunOptions{.env = {{"SPDLOG_LEVEL", "debug"}, {"NO_COLOR", "1"}}});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, k_config_pretty);
    EXPECT_EQ(log_messages(r.err), std::vector<std::string>{"Response (200 OK): " + k_config + "..."});
  }
  // Checks every request recorded over the three runs: none carries either credential header, and
  // each still sends the CLI's User-Agent.
  for (const auto& request : server.requests()) {
    SCOPED_TRACE(request.describe());
    EXPECT_FALSE(request.has_header("Authorization"));
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
    EXPECT_EQ(request.header("User-Agent"), "vaxtel-cli/0.1.0");
  }
}

// With no credential given at all, the command fails before contacting the server, with exit 1,
// the not-authenticated text on standard error and nothing on standard output.
TEST_F(AdminCommands, ConfigIsRefusedWithoutAConfiguredCredential) {
  const std::string message = cli::cli_error_to_string(cli::CliError::not_authenticated());
  const RunResult r = run_in_process({"--url", server.url(), "admin", "config"});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, message + "\n");
  // The empty request list proves the refusal came before any request was sent.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AdminCommands, UsageErrorsSendNothing) {
  // Each subcommand rejects options it does not take, exits with 2 and prints the error followed
  // by its own usage line. No route is given, so no request is expected.
  const std::vector<GroupCase> cases = {
      {.name = "config takes no page",
       .args = {"config", "--page", "2"},
       .want_err = "error: unexpected argument '--page' found\n" + usage_tail("vaxtel admin config [OPTIONS]"),
       .want_exit = 2},
      {.name = "users takes no search",
       .args = {"users", "--search", "ada"},
       .want_err = "error: unexpected argument '--search' found\n" + usage_tail("vaxtel admin users [OPTIONS]"),
       .want_exit = 2},
  };
  check_cases(server, common(), cases);
}

}  // namespace
}  // namespace vaxtel::test

// The users subcommands in-process (parse, dispatch, print) against the loopback server:
// each request's method, path, query and body, headings, tables and field lines, --json
// documents, answers without rows, failures, usage errors, and the password that no stream
// repeats.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

// The fixture builds the argument prefixes the users tests share. The server itself comes from
// FakeServerTest.
class UsersCommands : public FakeServerTest {
 protected:
  // The global options go before "users": the server address and the token t0k, which the first
  // test expects as "Bearer t0k" on every request.
  std::vector<std::string> common() const { return {"--url", server.url(), "--token", "t0k", "users"}; }
  // The same prefix in --json mode.
  std::vector<std::string> json_common() const {
    std::vector<std::string> args = common();
    // --json goes to the very front, ahead of --url, so it is given as the first of several global
    // options.
    args.insert(args.begin(), "--json");
    return args;
  }
};

// Table columns are padded to the widest of heading and values. "admin" makes the Role column five
// wide, which gives "Role " a trailing space, while a column of only "user" stays four wide. A
// cell prints "-" when its value is missing, not a string, or in a row that is not an object, but
// an empty string prints as blank padding. A query puts search before page and pageSize (defaults
// 1 and 25) and encodes a space as "+". An ID in the path encodes a space as "%20". Negative and
// zero paging values are passed on unchanged.
TEST_F(UsersCommands, EachSubcommandSendsItsRequestAndPrintsForAPerson) {
  // Some printing rules vary by subcommand. get prints "Created" only when createdAt is a string.
  // create sends role "user" unless --role is given. update sends only the members that were
  // given, so with none the body is {}. delete never parses its answer, so "<html>" still
  // succeeds. The teams table shows only ID and Name, so accessCode is not printed.
  const std::vector<GroupCase> cases = {
      {.name = "list reads the administrator's list",
       .args = {"list"},
       .route = "/api/admin/users?page=1&pageSize=25",
       .reply = R"({"data":[{"id":"u1","username":"ada","role":"admin","createdAt":"2024-01-01"},)"
                R"({"id":2,"username":"bob","role":null},"odd"],"count":3})",
       .want_err = "Users\n"
                   "  ID  Username  Role \n"
                   "  --  --------  -----\n"
                   "  u1  ada       admin\n"
                   "  -   bob       -    \n"
                   "  -   -         -    \n"},
      {.name = "list sends the search first",
       .args = {"list", "-p", "3", "--page-size", "50", "--search", "ada l"},
       .route = "/api/admin/users?search=ada+l&page=3&pageSize=50",
       .reply = R"({"data":[],"count":0})",
       .want_err = "Users\n  (no results)\n"},
      {.name = "list with an empty search and a bare array",
       .args = {"list", "--search", "", "--page=-1", "--page-size", "0"},
       .route = "/api/admin/users?search=&page=-1&pageSize=0",
       .reply = R"([{"id":"u1","username":"","role":"user"}])",
       .want_err = "Users\n  ID  Username  Role\n  --  --------  ----\n  u1            user\n"},
      {.name = "get with a date",
       .args = {"get", "u1"},
       .route = "/api/users/u1?",
       .reply = R"({"id":"u1","username":"ada","role":"admin","createdAt":"2024-01-01T00:00:00Z","isAdmin":true})",
       .want_err = "User\n  ID: u1\n  Username: ada\n  Role: admin\n  Created: 2024-01-01T00:00:00Z\n"},
      {.name = "get without a string date",
       .args = {"get", "u 1"},
       .route = "/api/users/u%201?",
       .reply = R"({"id":"u 1","username":"ada","role":3,"createdAt":null})",
       .want_err = "User\n  ID: u 1\n  Username: ada\n  Role: -\n"},
      {.name = "create with the default role",
       .args = {"create", "--username", "ada", "--password", "pw"},
       .method = "POST",
       .route = "/api/users?",
       .reply = R"({"id":"u1","username":"ada","role":"user"})",
       .want_body = R"({"username":"ada","password":"pw","role":"user"})",
       .want_err = "User created\n  ID: u1\n  Username: ada\n"},
      {.name = "create keeps the member order whatever the option order",
       .args = {"create", "--role", "Viewer", "--password", "pw", "--username", "ada"},
       .method = "POST",
       .route = "/api/users?",
       .reply = R"({"id":1})",
       .want_body = R"({"username":"ada","password":"pw","role":"Viewer"})",
       .want_err = "User created\n  ID: -\n  Username: -\n"},
      {.name = "update with nothing sends an empty object",
       .args = {"update", "u1"},
       .method = "POST",
       .route = "/api/users/u1?",
       .reply = R"({"id":"u1"})",
       .want_body = "{}",
       .want_err = "User updated\n  ID: u1\n"},
      {.name = "update with every member, in order",
       .args = {"update", "u1", "--role", "admin", "--password", "", "--username", "ada2"},
       .method = "POST",
       .route = "/api/users/u1?",
       .reply = R"({"id":"u1","username":"ada2"})",
       .want_body = R"({"username":"ada2","password":"","role":"admin"})",
       .want_err = "User updated\n  ID: u1\n"},
      {.name = "delete does not read the answer",
       .args = {"delete", "u1"},
       .method = "DELETE",
       .route = "/api/users/u1?",
       .reply = "<html>",
       .want_err = "User u1 deleted\n"},
      {.name = "websites",
       .args = {"websites", "u1", "--page", "2"},
       .route = "/api/users/u1/websites?page=2&pageSize=25",
       .reply = R"({"data":[{"id":"w1","name":"Blog","domain":"blog.test"},{"id":"w2","name":"Shop"}]})",
       .want_err = "User Websites\n"
                   "  ID  Name  Domain   \n"
                   "  --  ----  ---------\n"
                   "  w1  Blog  blog.test\n"
                   "  w2  Shop  -        \n"},
      {.name = "teams",
       .args = {"teams", "u1", "--page-size", "10"},
       .route = "/api/users/u1/teams?page=1&pageSize=10",
       .reply = R"([{"id":"t1","name":"Core","accessCode":"c"}])",
       .want_err = "User Teams\n  ID  Name\n  --  ----\n  t1  Core\n"},
  };
  // Each case runs with the common prefix before its own arguments.
  check_cases(server, common(), cases);
  // After all the cases have run, every request the server recorded must carry the bearer token.
  // describe() names the request that breaks this.
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.header("Authorization"), "Bearer t0k") << request.describe();
  }
}

// In --json mode the server's answer is printed, not the request body. Keys come out sorted, with
// two-space indents. delete does not read its answer, so it prints an object it builds itself from
// the ID.
TEST_F(UsersCommands, JsonPrintsTheAnswerOrTheResultObject) {
  // The members are deliberately unsorted, so the printed form shows the reordering.
  const std::string answer = R"({"username":"ada","id":"u1","role":null})";
  // The answer reordered as id, role, username, with null kept.
  const std::string pretty = "{\n  \"id\": \"u1\",\n  \"role\": null,\n  \"username\": \"ada\"\n}\n";
  const std::vector<GroupCase> cases = {
      {.name = "list, envelope included",
       .args = {"list"},
       .route = "/api/admin/users?page=1&pageSize=25",
       .reply = R"({"data":[],"count":0})",
       .want_out = "{\n  \"count\": 0,\n  \"data\": []\n}\n"},
      {.name = "get", .args = {"get", "u1"}, .route = "/api/users/u1?", .reply = answer, .want_out = pretty},
      {.name = "create prints the answer, not the body",
       .args = {"create", "--username", "ada", "--password", "pw"},
       .method = "POST",
       .route = "/api/users?",
       .reply = answer,
       .want_body = R"({"username":"ada","password":"pw","role":"user"})",
       .want_out = pretty},
      {.name = "update",
       .args = {"update", "u1", "--role", "admin"},
       .method = "POST",
       .route = "/api/users/u1?",
       .reply = answer,
       .want_body = R"({"role":"admin"})",
       .want_out = pretty},
      {.name = "delete",
       .args = {"delete", "u1"},
       .method = "DELETE",
       .route = "/api/users/u1?",
       .want_out = "{\n  \"deleted\": true,\n  \"id\": \"u1\"\n}\n"},
      {.name = "websites",
       .args = {"websites", "u1"},
       .route = "/api/users/u1/websites?page=1&pageSize=25",
       .reply = "[]",
       .want_out = "[]\n"},
      {.name = "teams",
       .args = {"teams", "u1"},
       .route = "/api/users/u1/teams?page=1&pageSize=25",
       .reply = answer,
       .want_out = pretty},
  };
  // The prefix starts with --json, so none of these cases passes the flag itself.
  check_cases(server, json_common(), cases);
}

// When the answer holds no row array (data null, a bare number, or an object without data), the
// heading still goes to standard error. The whole answer is then written to standard output as
// pretty JSON instead of a table.
TEST_F(UsersCommands, AnswersWithoutRowsGoToStandardOutputAfterTheHeading) {
  // A bare array counts as rows elsewhere, so each of these answers is chosen to have neither
  // form.
  const std::vector<GroupCase> cases = {
      {.name = "list whose data is null",
       .args = {"list"},
       .route = "/api/admin/users?page=1&pageSize=25",
       .reply = R"({"data":null})",
       .want_out = "{\n  \"data\": null\n}\n",
       .want_err = "Users\n"},
      {.name = "websites as a number",
       .args = {"websites", "u1"},
       .route = "/api/users/u1/websites?page=1&pageSize=25",
       .reply = "3",
       .want_out = "3\n",
       .want_err = "User Websites\n"},
      {.name = "teams without data",
       .args = {"teams", "u1"},
       .route = "/api/users/u1/teams?page=1&pageSize=25",
       .reply = R"({"teams":[]})",
       .want_out = "{\n  \"teams\": []\n}\n",
       .want_err = "User Teams\n"},
  };
  // No case here uses --json, so the JSON on standard output comes only from the rowless fallback.
  check_cases(server, common(), cases);
}

// A 401 gives "Not authenticated" even with no body. Other error statuses add the status text and
// the server's message. create and update parse their answer, so an empty one fails with the
// parser's EOF report, unlike delete above.
TEST_F(UsersCommands, FailuresEndWithTheReportAlone) {
  const std::string eof = "EOF while parsing a value at line 1 column 0";
  const std::vector<FailureCase> cases = {
      {.name = "refused",
       .args = {"list"},
       .route = "/api/admin/users?page=1&pageSize=25",
       .status = 401,
       .want = "Not authenticated"},
      {.name = "server message",
       .args = {"delete", "u9"},
       .method = "DELETE",
       .route = "/api/users/u9?",
       .status = 404,
       .reply = R"({"message":"User not found"})",
       .want = "API error (404 Not Found): User not found"},
      {.name = "create with an empty answer",
       .args = {"create", "--username", "ada", "--password", "pw"},
       .method = "POST",
       .route = "/api/users?",
       .reply = "",
       .want = eof},
      {.name = "update with an empty answer",
       .args = {"update", "u1"},
       .method = "POST",
       .route = "/api/users/u1?",
       .reply = "",
       .want = eof},
  };
  // Each failure must leave the report alone on its output, as the test name says.
  check_failures(server, common(), cases);
}

// Every case here exits with code 2 and sets no route. The -p short form is offered only by list,
// so websites and teams reject it with the parser's tip. A missing <ID> or a non-numeric --page
// also fails before any request.
TEST_F(UsersCommands, UsageErrorsSendNothing) {
  const std::vector<GroupCase> cases = {
      {.name = "-p under websites",
       .args = {"websites", "u1", "-p", "2"},
       .want_err = "error: unexpected argument '-p' found\n\n"
                   "  tip: to pass '-p' as a value, use '-- -p'\n" +
                   usage_tail("vaxtel users websites [OPTIONS] <ID>"),
       .want_exit = 2},
      {.name = "-p under teams",
       .args = {"teams", "u1", "-p", "2"},
       .want_err = "error: unexpected argument '-p' found\n\n"
                   "  tip: to pass '-p' as a value, use '-- -p'\n" +
                   usage_tail("vaxtel users teams [OPTIONS] <ID>"),
       .want_exit = 2},
      {.name = "get without an id",
       .args = {"get"},
       .want_err = "error: the following required arguments were not provided:\n  <ID>\n" +
                   usage_tail("vaxtel users get [OPTIONS] <ID>"),
       .want_exit = 2},
      {.name = "list with a page that is no number",
       .args = {"list", "--page", "two"},
       .want_err = "error: invalid value 'two' for '--page <PAGE>': invalid digit found in string\n" +
                   usage_tail("vaxtel users list [OPTIONS]"),
       .want_exit = 2},
  };
  // The common prefix includes the server, so a request sent here would reach the fake server.
  check_cases(server, common(), cases);
}

// The password goes to the server in the body, and nowhere else: not in a success line,
// a report, a usage error, --json output or a log line.
TEST_F(UsersCommands, ThePasswordGivenIsNeverWritten) {
  // The password begins with "-" and contains a space and a two-byte UTF-8 sequence. Its ASCII
  // part and its UTF-8 part are searched for separately below, so an echo of either half is
  // caught.
  const std::string password = "-Pa55 w\xC3\xB6rd";
  // All answers are registered up front. times(3) matches each run being repeated in three output
  // modes.
  server.on("POST", "/api/users")
      .with_body("{\"username\":\"ada\",\"password\":\"" + password + "\",\"role\":\"user\"}")
      .reply(200, R"({"id":"u1","username":"ada"})")
      .times(3);
  // An update that gives only --password sends a body with just that member.
  server.on("POST", "/api/users/u1")
      .with_body("{\"password\":\"" + password + "\"}")
      .reply(200, R"({"id":"u1"})")
      .times(3);
  // u2 is always refused with a message that mentions the password but does not contain it.
  server.on("POST", "/api/users/u2").reply(400, R"({"message":"Password too weak"})").times(3);
  // One run of the command, and the exit code it must end with.
  struct Run {
    std::string name;
    std::vector<std::string> args;
    // 0 is success, 1 is a server refusal and 2 is a usage error, as the runs below use them.
    int want_exit;
  };
  // The value given as a separate word starts with "-", so it is not taken as the value of
  // --password and the run ends in a usage error. A password given twice, an unknown option after
  // it, or --password under list also ends in a usage error, and none of those error messages may
  // repeat the value.
  const std::vector<Run> runs = {
      {"create", {"create", "--username", "ada", "--password=" + password}, 0},
      {"update", {"update", "u1", "--password=" + password}, 0},
      {"refused update", {"update", "u2", "--password=" + password}, 1},
      {"password as the next word", {"create", "--username", "ada", "--password", password}, 2},
      {"no user name", {"create", "--password=" + password}, 2},
      {"password twice", {"update", "u1", "--password=" + password, "--password=" + password}, 2},
      {"unknown option after it", {"create", "--username", "a", "--password=" + password, "--bogus"}, 2},
      {"password outside create and update", {"list", "--password=" + password}, 2},
  };
  // The plain, --json and --verbose modes each write to different streams, so every run is checked
  // in all three.
  const std::vector<std::vector<std::string>> modes = {{}, {"--json"}, {"--verbose"}};
  for (const Run& run : runs) {
    for (const auto& mode : modes) {
      // This labels any failure with the run name and the mode flag.
      SCOPED_TRACE(run.name + (mode.empty() ? "" : " " + mode.front()));
      std::vector<std::string> args = mode;
      // The mode flag comes first, then the global options, then the users arguments. The key is
      // given by the --api-key flag here, not by the environment.
      args.insert(args.end(), {"--url", server.url(), "--api-key", "k3y", "users"});
      args.insert(args.end(), run.args.begin(), run.args.end());
      // SPDLOG_LEVEL=trace asks for the most detailed logging, so any log line that would carry
      // the password is written. NO_COLOR=1 keeps the output plain.
      const RunResult r = run_in_process(args, RunOptions{.env = {{"SPDLOG_LEVEL", "trace"}, {"NO_COLOR", "1"}}});
      EXPECT_EQ(r.exit_code, run.want_exit) << r;
      // Both standard output and standard error are searched.
      for (const std::string& stream : {r.out, r.err}) {
        EXPECT_EQ(stream.find("Pa55"), std::string::npos) << stream;
        EXPECT_EQ(stream.find("w\xC3\xB6rd"), std::string::npos) << stream;
      }
      // The log check is skipped for usage errors. For the other runs under --verbose, log lines
      // must appear, so the search above really covered a log.
      if (mode == std::vector<std::string>{"--verbose"} && run.want_exit != 2) {
        EXPECT_FALSE(log_messages(r.err).empty()) << "the log was on: " << r.err;
      }
    }
  }
}

// The options section of each page: forms, help texts and defaults.
TEST_F(UsersCommands, HelpPagesShowEveryArgument) {
  // One subcommand help page: its first lines up to the global options.
  struct Page {
    std::string name;
    // The first line of the page.
    std::string about;
    std::string usage;
    std::string arguments;  // the lines before the global options
  };
  // The positional part shared by every subcommand that takes a user ID, up to the Options
  // heading.
  const std::string id = "Arguments:\n  <ID>  User ID\n\nOptions:\n";
  // Paging for websites and teams has no "-p," form. Only list has one.
  const std::string paging =
      "      --page <PAGE>            [default: 1]\n      --page-size <PAGE_SIZE>  [default: 25]\n";
  const std::vector<Page> pages = {
      {"list", "List all users (requires admin role)", "vaxtel users list [OPTIONS]",
       "Options:\n      --search <SEARCH>\n  -p, --page <PAGE>            [default: 1]\n"
       "      --page-size <PAGE_SIZE>  [default: 25]\n"},
      {"get", "Get user details", "vaxtel users get [OPTIONS] <ID>", id},
      {"create", "Create a new user", "vaxtel users create [OPTIONS] --username <USERNAME> --password <PASSWORD>",
       "Options:\n      --username <USERNAME>\n      --password <PASSWORD>\n"
       "      --role <ROLE>          Role: admin or user [default: user]\n"},
      {"update", "Update a user", "vaxtel users update [OPTIONS] <ID>",
       id + "      --username <USERNAME>\n      --password <PASSWORD>\n      --role <ROLE>\n"},
      {"delete", "Delete a user", "vaxtel users delete [OPTIONS] <ID>", id},
      {"websites", "List websites for a user", "vaxtel users websites [OPTIONS] <ID>", id + paging},
      {"teams", "List teams for a user", "vaxtel users teams [OPTIONS] <ID>", id + paging},
  };
  // The group page lists the subcommands, and each name must appear after the one found before it,
  // so their order matches `pages`.
  const RunResult group = run_in_process({"users", "--help"});
  std::size_t listed_at = 0;
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    // The newline, the indent and the trailing space make the match a whole listed name, not part
    // of a description.
    const std::size_t found = group.out.find("\n  " + page.name + " ", listed_at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order in\n" << group.out;
    // On a miss the last position is kept, so one missing name does not make every later check
    // fail too.
    listed_at = found == std::string::npos ? listed_at : found;
    const RunResult r = run_in_process({"users", page.name, "--help"});
    ASSERT_EQ(r.exit_code, 0) << r;
    // Only the prefix of the page is compared. The global options that follow the arguments are
    // not checked here.
    const std::string head = page.about + "\n\nUsage: " + page.usage + "\n\n" + page.arguments;
    EXPECT_EQ(r.out.substr(0, head.size()), head);
  }
}

}  // namespace
}  // namespace vaxtel::test

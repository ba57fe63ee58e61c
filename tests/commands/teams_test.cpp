// The teams subcommands and `teams users` in-process (parse, dispatch, print) against the
// loopback server: each request's method, path, query and body, the headings, tables of
// string cells and field lines, --json documents and result objects, answers without rows,
// failures, usage errors and the log lines under --verbose.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

// Fixture over FakeServerTest's loopback `server`; its helpers build the argument prefix that
// every case is appended to, and the key it passes is the one expect_key_everywhere checks for.
class TeamsCommands : public FakeServerTest {
 protected:
  // Global options come before the `teams` group, so each case's args must start with a subcommand
  // such as `list` or `users`; the key `k3y` must stay equal to the value checked in
  // expect_key_everywhere.
  std::vector<std::string> common() const { return {"--url", server.url(), "--api-key", "k3y", "teams"}; }
  // Same prefix with `--json` put at the very front, ahead of `--url`, so JSON mode is asked for
  // as a global flag before the group.
  std::vector<std::string> json_common() const {
    std::vector<std::string> args = common();
    args.insert(args.begin(), "--json");
    return args;
  }

  // Every request so far carried the API key.
  void expect_key_everywhere() const {
    // Walks every request the server has recorded, across all cases run so far; `describe()` names
    // the offending request, and with no requests recorded the loop checks nothing.
    for (const auto& request : server.requests()) {
      EXPECT_EQ(request.header("x-vaxtel-api-key"), "k3y") << request.describe();
    }
  }
};

// Three rows in one envelope: a team with all string fields, one whose id is a number, and a bare
// string. The list table prints a cell only for a string field, so the numeric id becomes "-" and
// the non-object row becomes a line of dashes; accessCode is never a column.
const std::string k_teams =
    R"({"count":3,"data":[{"id":"t1","name":"Core","createdAt":"2024-01-01T00:00:00Z","accessCode":"c0de"},)"
    R"({"id":7,"name":"Ops"},"odd"]})";

// Cases without `.method` are reads; the expected routes end in "?" with nothing after it when no
// query is sent. List always sends page then pageSize, and query last even when empty (`-q ""`
// gives `query=`). Negative or zero paging values pass through unchecked. The query is
// form-encoded (`a&b c` to `a%26b+c`), while path ids use percent escapes (`a/b c?%` to
// `a%2Fb%20c%3F%25`).
TEST_F(TeamsCommands, EachSubcommandSendsItsRequestAndPrintsForAPerson) {
  // Table columns are padded to the widest of header and cells, with trailing spaces kept: Created
  // is 20 wide from `2024-01-01T00:00:00Z`, Name stays 4 from its header so an empty name prints
  // four spaces, and a null date shows "-" padded to the header's 7. An update body lists name
  // before accessCode whatever the argument order, drops options not given (so `{}`), and still
  // sends an empty name. Delete prints its line without reading the "not json" reply. Join prints
  // the reply's fields in key order (id, members, name), leaving out the null createdAt.
  const std::vector<GroupCase> cases = {
      {.name = "list with the default page",
       .args = {"list"},
       .route = "/api/teams?page=1&pageSize=25",
       .reply = k_teams,
       .want_err = "Teams\n"
                   "  ID  Name  Created             \n"
                   "  --  ----  --------------------\n"
                   "  t1  Core  2024-01-01T00:00:00Z\n"
                   "  -   Ops   -                   \n"
                   "  -   -     -                   \n"},
      {.name = "list with an empty query after the page",
       .args = {"list", "-q", "", "--page-size", "0", "--page=-2"},
       .route = "/api/teams?page=-2&pageSize=0&query=",
       .reply = "[]",
       .want_err = "Teams\n  (no results)\n"},
      {.name = "list from a bare array, long query",
       .args = {"list", "--query", "a&b c"},
       .route = "/api/teams?page=1&pageSize=25&query=a%26b+c",
       .reply = R"([{"id":"t2","name":"","createdAt":null}])",
       .want_err = "Teams\n  ID  Name  Created\n  --  ----  -------\n  t2        -      \n"},
      {.name = "get with access code and date",
       .args = {"get", "t1"},
       .route = "/api/teams/t1?",
       .reply = R"({"id":"t1","name":"Core","accessCode":"c0de","createdAt":"2024-01-01T00:00:00Z","x":1})",
       .want_err = "Team\n  ID: t1\n  Name: Core\n  Access Code: c0de\n  Created: 2024-01-01T00:00:00Z\n"},
      {.name = "get without a string access code or date",
       .args = {"get", "t1"},
       .route = "/api/teams/t1?",
       .reply = R"({"id":5,"accessCode":null,"createdAt":20240101})",
       .want_err = "Team\n  ID: -\n  Name: -\n"},
      {.name = "get with an id that needs encoding",
       .args = {"get", "a/b c?%"},
       .route = "/api/teams/a%2Fb%20c%3F%25?",
       .reply = R"({"id":"a/b c?%","name":"N"})",
       .want_err = "Team\n  ID: a/b c?%\n  Name: N\n"},
      {.name = "create",
       .args = {"create", "--name", "Core \"team\""},
       .method = "POST",
       .route = "/api/teams?",
       .reply = R"({"id":"t1","name":"Core \"team\"","accessCode":"c0de"})",
       .want_body = R"({"name":"Core \"team\""})",
       .want_err = "Team created\n  ID: t1\n  Name: Core \"team\"\n"},
      {.name = "update with both, name first",
       .args = {"update", "t1", "--access-code", "c0de", "--name", "New"},
       .method = "POST",
       .route = "/api/teams/t1?",
       .reply = R"({"id":"t1","name":"New"})",
       .want_body = R"({"name":"New","accessCode":"c0de"})",
       .want_err = "Team updated\n  ID: t1\n"},
      {.name = "update with nothing sends an empty object",
       .args = {"update", "t1"},
       .method = "POST",
       .route = "/api/teams/t1?",
       .reply = R"({"id":9})",
       .want_body = "{}",
       .want_err = "Team updated\n  ID: -\n"},
      {.name = "update with an empty name",
       .args = {"update", "t1", "--name", ""},
       .method = "POST",
       .route = "/api/teams/t1?",
       .reply = R"({"id":"t1"})",
       .want_body = R"({"name":""})",
       .want_err = "Team updated\n  ID: t1\n"},
      {.name = "delete does not read the answer",
       .args = {"delete", "t 1"},
       .method = "DELETE",
       .route = "/api/teams/t%201?",
       .reply = "not json",
       .want_err = "Team t 1 deleted\n"},
      {.name = "join shows the answer's members",
       .args = {"join", "--access-code", "c0de"},
       .method = "POST",
       .route = "/api/teams/join?",
       .reply = R"({"name":"Core","id":"t1","createdAt":null,"members":2})",
       .want_body = R"({"accessCode":"c0de"})",
       .want_err = "Joined team\n  id: t1\n  members: 2\n  name: Core\n"},
      {.name = "websites",
       .args = {"websites", "t1", "--page", "3"},
       .route = "/api/teams/t1/websites?page=3&pageSize=25",
       .reply = R"({"data":[{"id":"w1","name":"Blog","domain":"blog.test"},{"id":"w2","name":"Shop","domain":null}]})",
       .want_err = "Team Websites\n"
                   "  ID  Name  Domain   \n"
                   "  --  ----  ---------\n"
                   "  w1  Blog  blog.test\n"
                   "  w2  Shop  -        \n"},
      {.name = "links without a query string",
       .args = {"links", "t1"},
       .route = "/api/teams/t1/links?",
       .reply = R"({"data":[{"id":"l1","url":"https://x.test/a","slug":"ab"},{"id":"l2","url":false}],"count":2})",
       .want_err = "Team Links\n"
                   "  ID  URL               Slug\n"
                   "  --  ----------------  ----\n"
                   "  l1  https://x.test/a  ab  \n"
                   "  l2  -                 -   \n"},
      {.name = "pixels without a query string",
       .args = {"pixels", "t1"},
       .route = "/api/teams/t1/pixels?",
       .reply = R"([{"id":"p1","name":"Footer"}])",
       .want_err = "Team Pixels\n  ID  Name  \n  --  ------\n  p1  Footer\n"},
  };
  // Runs each case with the shared prefix against the loopback server.
  check_cases(server, common(), cases);
  // Checked after all cases, so it covers every request any case above sent.
  expect_key_everywhere();
}

// Member rows take the username from the nested `user` object. A numeric userId, a null or absent
// `user`, a numeric username and a non-object row each give "-". Role is 10 wide from
// `team-owner`, User ID 7 from its header. Paging keeps page-then-pageSize order whatever order
// the flags were typed in. The user id is escaped in the path (`u/1` to `u%2F1`). `add` defaults
// the role to member and sends any other role exactly as typed, case included. `remove` is given
// no reply and still prints its line.
TEST_F(TeamsCommands, MembersSubcommandsSendTheirRequestsAndPrintForAPerson) {
  // A get of a non-object answer prints both field lines as "-", not an error.
  const std::vector<GroupCase> cases = {
      {.name = "list shows the user name inside user",
       .args = {"users", "list", "--team-id", "t1"},
       .route = "/api/teams/t1/users?page=1&pageSize=25",
       .reply = R"({"data":[{"userId":"u1","role":"team-owner","user":{"username":"ada","id":"u1"}},)"
                R"({"userId":2,"role":"member","user":null},{"userId":"u3","role":null},)"
                R"({"userId":"u4","role":"member","user":{"username":4}},"odd"],"count":5})",
       .want_err = "Team Users\n"
                   "  User ID  Role        Username\n"
                   "  -------  ----------  --------\n"
                   "  u1       team-owner  ada     \n"
                   "  -        member      -       \n"
                   "  u3       -           -       \n"
                   "  u4       member      -       \n"
                   "  -        -           -       \n"},
      {.name = "list with paging",
       .args = {"users", "list", "--page-size", "0", "--team-id", "t1", "--page=-1"},
       .route = "/api/teams/t1/users?page=-1&pageSize=0",
       .reply = R"({"data":[],"count":0})",
       .want_err = "Team Users\n  (no results)\n"},
      {.name = "get",
       .args = {"users", "get", "--team-id", "t1", "--user-id", "u/1"},
       .route = "/api/teams/t1/users/u%2F1?",
       .reply = R"({"userId":"u/1","role":"member","teamId":"t1","user":{"username":"ada"}})",
       .want_err = "Team User\n  User ID: u/1\n  Role: member\n"},
      {.name = "get of something that is no object",
       .args = {"users", "get", "--user-id", "u1", "--team-id", "t1"},
       .route = "/api/teams/t1/users/u1?",
       .reply = R"(["u1"])",
       .want_err = "Team User\n  User ID: -\n  Role: -\n"},
      {.name = "add with the default role",
       .args = {"users", "add", "--team-id", "t1", "--user-id", "u1"},
       .method = "POST",
       .route = "/api/teams/t1/users?",
       .reply = R"({"userId":"u1","role":"member"})",
       .want_body = R"({"userId":"u1","role":"member"})",
       .want_err = "User u1 added to team t1\n"},
      {.name = "add with a role the help does not name, as typed",
       .args = {"users", "add", "--role", "Team-Manager", "--user-id", "u1", "--team-id", "t1"},
       .method = "POST",
       .route = "/api/teams/t1/users?",
       .reply = "{}",
       .want_body = R"({"userId":"u1","role":"Team-Manager"})",
       .want_err = "User u1 added to team t1\n"},
      {.name = "update",
       .args = {"users", "update", "--team-id", "t1", "--user-id", "u1", "--role", "ADMIN"},
       .method = "POST",
       .route = "/api/teams/t1/users/u1?",
       .reply = "{}",
       .want_body = R"({"role":"ADMIN"})",
       .want_err = "User u1 role updated to ADMIN\n"},
      {.name = "remove",
       .args = {"users", "remove", "--team-id", "t1", "--user-id", "u1"},
       .method = "DELETE",
       .route = "/api/teams/t1/users/u1?",
       .want_err = "User u1 removed from team t1\n"},
  };
  // Same runner and prefix as the team subcommands.
  check_cases(server, common(), cases);
  // All member requests, like the team ones, must carry the key header.
  expect_key_everywhere();
}

// Under --json the reply is printed re-indented with keys sorted, the list envelope included
// (count as well as data), and scalars or arrays such as `null`, `7` and `[]` are printed as they
// are with a newline. Delete and `users remove` print a result object of their own instead:
// `deleted` plus `id`, or plus `teamId` and `userId`; the remove reply is empty and the object is
// still printed.
TEST_F(TeamsCommands, JsonPrintsTheAnswerOrTheResultObject) {
  // Out-of-order keys at two depths plus a null, so one reply shows sorting at each level and that
  // null members are kept.
  const std::string two = R"({"b":[1,{"d":null,"c":"x"}],"a":"y"})";
  // Two spaces per level, keys sorted ("a" before "b", "c" before "d"), array items one per line,
  // and a final newline.
  const std::string two_pretty =
      "{\n  \"a\": \"y\",\n  \"b\": [\n    1,\n    {\n      \"c\": \"x\",\n      \"d\": null\n    }\n  ]\n}\n";
  // Reply bodies reuse `two` wherever the command prints the answer itself, so every such case
  // shares one expected output.
  const std::vector<GroupCase> cases = {
      {.name = "list, envelope included",
       .args = {"list"},
       .route = "/api/teams?page=1&pageSize=25",
       .reply = R"({"data":[{"name":"Core","id":"t1"}],"count":1})",
       .want_out = "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"id\": \"t1\",\n      \"name\": \"Core\"\n"
                   "    }\n  ]\n}\n"},
      {.name = "get", .args = {"get", "t1"}, .route = "/api/teams/t1?", .reply = two, .want_out = two_pretty},
      {.name = "create",
       .args = {"create", "--name", "Core"},
       .method = "POST",
       .route = "/api/teams?",
       .reply = two,
       .want_body = R"({"name":"Core"})",
       .want_out = two_pretty},
      {.name = "update",
       .args = {"update", "t1", "--access-code", "c"},
       .method = "POST",
       .route = "/api/teams/t1?",
       .reply = "null",
       .want_body = R"({"accessCode":"c"})",
       .want_out = "null\n"},
      {.name = "delete",
       .args = {"delete", "t1"},
       .method = "DELETE",
       .route = "/api/teams/t1?",
       .reply = R"({"ignored":true})",
       .want_out = "{\n  \"deleted\": true,\n  \"id\": \"t1\"\n}\n"},
      {.name = "join",
       .args = {"join", "--access-code", "c"},
       .method = "POST",
       .route = "/api/teams/join?",
       .reply = two,
       .want_body = R"({"accessCode":"c"})",
       .want_out = two_pretty},
      {.name = "websites",
       .args = {"websites", "t1"},
       .route = "/api/teams/t1/websites?page=1&pageSize=25",
       .reply = "[]",
       .want_out = "[]\n"},
      {.name = "links", .args = {"links", "t1"}, .route = "/api/teams/t1/links?", .reply = two, .want_out = two_pretty},
      {.name = "pixels", .args = {"pixels", "t1"}, .route = "/api/teams/t1/pixels?", .reply = "7", .want_out = "7\n"},
      {.name = "users list",
       .args = {"users", "list", "--team-id", "t1"},
       .route = "/api/teams/t1/users?page=1&pageSize=25",
       .reply = two,
       .want_out = two_pretty},
      {.name = "users get",
       .args = {"users", "get", "--team-id", "t1", "--user-id", "u1"},
       .route = "/api/teams/t1/users/u1?",
       .reply = two,
       .want_out = two_pretty},
      {.name = "users add",
       .args = {"users", "add", "--team-id", "t1", "--user-id", "u1", "--role", "admin"},
       .method = "POST",
       .route = "/api/teams/t1/users?",
       .reply = two,
       .want_body = R"({"userId":"u1","role":"admin"})",
       .want_out = two_pretty},
      {.name = "users update",
       .args = {"users", "update", "--team-id", "t1", "--user-id", "u1", "--role", "member"},
       .method = "POST",
       .route = "/api/teams/t1/users/u1?",
       .reply = two,
       .want_body = R"({"role":"member"})",
       .want_out = two_pretty},
      {.name = "users remove has teamId and userId",
       .args = {"users", "remove", "--team-id", "t1", "--user-id", "u1"},
       .method = "DELETE",
       .route = "/api/teams/t1/users/u1?",
       .reply = "",
       .want_out = "{\n  \"deleted\": true,\n  \"teamId\": \"t1\",\n  \"userId\": \"u1\"\n}\n"},
  };
  // The prefix with `--json` first; no case here expects anything on standard error.
  check_cases(server, json_common(), cases);
}

// When the answer has no row array (data null or an object, no data key, a bare string, or null),
// the heading still goes to standard error and the whole answer goes to standard output as pretty
// JSON. An empty array, as in the earlier `[]` and `{"data":[]}` cases, gives "(no results)"
// instead.
TEST_F(TeamsCommands, AnswersWithoutRowsGoToStandardOutputAfterTheHeading) {
  const std::vector<GroupCase> cases = {
      {.name = "list whose data is null",
       .args = {"list"},
       .route = "/api/teams?page=1&pageSize=25",
       .reply = R"({"data":null,"count":0})",
       .want_out = "{\n  \"count\": 0,\n  \"data\": null\n}\n",
       .want_err = "Teams\n"},
      {.name = "websites without data",
       .args = {"websites", "t1"},
       .route = "/api/teams/t1/websites?page=1&pageSize=25",
       .reply = R"({"total":0})",
       .want_out = "{\n  \"total\": 0\n}\n",
       .want_err = "Team Websites\n"},
      {.name = "links as a string",
       .args = {"links", "t1"},
       .route = "/api/teams/t1/links?",
       .reply = R"("none")",
       .want_out = "\"none\"\n",
       .want_err = "Team Links\n"},
      {.name = "pixels whose data is an object",
       .args = {"pixels", "t1"},
       .route = "/api/teams/t1/pixels?",
       .reply = R"({"data":{"id":"p1"}})",
       .want_out = "{\n  \"data\": {\n    \"id\": \"p1\"\n  }\n}\n",
       .want_err = "Team Pixels\n"},
      {.name = "members as null",
       .args = {"users", "list", "--team-id", "t1"},
       .route = "/api/teams/t1/users?page=1&pageSize=25",
       .reply = "null",
       .want_out = "null\n",
       .want_err = "Team Users\n"},
  };
  // Each case pins both streams: the heading alone on standard error, the JSON on standard output.
  check_cases(server, common(), cases);
}

// Nothing is printed but the report: no heading, no success line, and for a refused id
// nothing is sent.
TEST_F(TeamsCommands, FailuresEndWithTheReportAlone) {
  // The parse report for an empty body; it stops at column 0, while `[1,` below fails at column 3
  // after its three characters. Create, update, join, member add and role update all fail this way
  // on an empty answer, even without --json, whereas delete and remove succeeded above on unparsed
  // replies.
  const std::string eof = "EOF while parsing a value at line 1 column 0";
  // A 403 is reported as "Not authenticated" whatever its body says. Other statuses show code and
  // reason phrase, then the body's `message` field or, for a non-JSON body such as "boom", the raw
  // text. The empty-answer cases give no status of their own.
  const std::vector<FailureCase> cases = {
      {.name = "refused",
       .args = {"list"},
       .route = "/api/teams?page=1&pageSize=25",
       .status = 403,
       .reply = R"({"message":"no"})",
       .want = "Not authenticated"},
      {.name = "server message",
       .args = {"get", "t9"},
       .route = "/api/teams/t9?",
       .status = 404,
       .reply = R"({"message":"Team not found"})",
       .want = "API error (404 Not Found): Team not found"},
      {.name = "delete refused",
       .args = {"delete", "t1"},
       .method = "DELETE",
       .route = "/api/teams/t1?",
       .status = 500,
       .reply = "boom",
       .want = "API error (500 Internal Server Error): boom"},
      {.name = "create with an empty answer",
       .args = {"create", "--name", "Core"},
       .method = "POST",
       .route = "/api/teams?",
       .reply = "",
       .want = eof},
      {.name = "update with an empty answer",
       .args = {"update", "t1", "--name", "N"},
       .method = "POST",
       .route = "/api/teams/t1?",
       .reply = "",
       .want = eof},
      {.name = "join with an empty answer",
       .args = {"join", "--access-code", "c"},
       .method = "POST",
       .route = "/api/teams/join?",
       .reply = "",
       .want = eof},
      {.name = "add with an empty answer",
       .args = {"users", "add", "--team-id", "t1", "--user-id", "u1"},
       .method = "POST",
       .route = "/api/teams/t1/users?",
       .reply = "",
       .want = eof},
      {.name = "role update with an empty answer",
       .args = {"users", "update", "--team-id", "t1", "--user-id", "u1", "--role", "admin"},
       .method = "POST",
       .route = "/api/teams/t1/users/u1?",
       .reply = "",
       .want = eof},
      {.name = "malformed list",
       .args = {"users", "list", "--team-id", "t1"},
       .route = "/api/teams/t1/users?page=1&pageSize=25",
       .reply = "[1,",
       .want = "EOF while parsing a value at line 1 column 3"},
  };
  // Failure cases pin the single report line rather than both streams.
  check_failures(server, common(), cases);
}

// Every case exits with code 2 and gives no route or reply. Required options are listed by their
// value form, unknown flags get a tip (a similar name, or how to pass the flag as a value),
// `--team-id` is accepted only after the member subcommand and not on the `users` group, and a
// non-integer page size is refused with the integer parser's message.
TEST_F(TeamsCommands, UsageErrorsSendNothing) {
  // Each expected message ends with the usage line of the command that was parsed, built by
  // usage_tail.
  const std::vector<GroupCase> cases = {
      {.name = "role update without a role",
       .args = {"users", "update", "--team-id", "t1", "--user-id", "u1"},
       .want_err = "error: the following required arguments were not provided:\n"
                   "  --role <ROLE>\n" +
                   usage_tail("vaxtel teams users update [OPTIONS] --team-id <TEAM_ID> --user-id <USER_ID> "
                              "--role <ROLE>"),
       .want_exit = 2},
      {.name = "links take no page",
       .args = {"links", "t1", "--page", "2"},
       .want_err = "error: unexpected argument '--page' found\n\n"
                   "  tip: to pass '--page' as a value, use '-- --page'\n" +
                   usage_tail("vaxtel teams links [OPTIONS] <ID>"),
       .want_exit = 2},
      {.name = "pixels take no query",
       .args = {"pixels", "t1", "-q", "x"},
       .want_err = "error: unexpected argument '-q' found\n\n"
                   "  tip: to pass '-q' as a value, use '-- -q'\n" +
                   usage_tail("vaxtel teams pixels [OPTIONS] <ID>"),
       .want_exit = 2},
      {.name = "create without a name",
       .args = {"create"},
       .want_err = "error: the following required arguments were not provided:\n"
                   "  --name <NAME>\n" +
                   usage_tail("vaxtel teams create [OPTIONS] --name <NAME>"),
       .want_exit = 2},
      {.name = "join without an access code",
       .args = {"join"},
       .want_err = "error: the following required arguments were not provided:\n"
                   "  --access-code <ACCESS_CODE>\n" +
                   usage_tail("vaxtel teams join [OPTIONS] --access-code <ACCESS_CODE>"),
       .want_exit = 2},
      {.name = "member list takes no user id",
       .args = {"users", "list", "--team-id", "t1", "--user-id", "u1"},
       .want_err = "error: unexpected argument '--user-id' found\n\n"
                   "  tip: a similar argument exists: '--team-id'\n" +
                   usage_tail("vaxtel teams users list [OPTIONS] --team-id <TEAM_ID>"),
       .want_exit = 2},
      {.name = "team id before the member subcommand",
       .args = {"users", "--team-id", "t1", "list"},
       .want_err =
           "error: unexpected argument '--team-id' found\n" + usage_tail("vaxtel teams users [OPTIONS] <COMMAND>"),
       .want_exit = 2},
      {.name = "a page that is no integer",
       .args = {"websites", "t1", "--page-size", "2.5"},
       .want_err = "error: invalid value '2.5' for '--page-size <PAGE_SIZE>': invalid digit found in string\n" +
                   usage_tail("vaxtel teams websites [OPTIONS] <ID>"),
       .want_exit = 2},
  };
  // Only the exit code and standard error matter here; no case sets a route.
  check_cases(server, common(), cases);
}

// The nested group too (the top-level ones: tests/e2e/help_test.cpp).
TEST_F(TeamsCommands, BareGroupsPrintTheirHelpOnStandardError) {
  // Both the outer group and the nested member group are checked; SCOPED_TRACE reports the path
  // length (1 or 2) to tell them apart.
  for (const std::vector<std::string>& group : std::vector<std::vector<std::string>>{{"teams"}, {"teams", "users"}}) {
    SCOPED_TRACE(group.size());
    std::vector<std::string> asking = group;
    asking.push_back("--help");
    // The `--help` run gives the reference text, so the bare-group check does not hard-code the
    // help page.
    const RunResult help = run_in_process(asking);
    // ASSERT returns from the whole test, so a failing help run skips the remaining group and the
    // request check at the end.
    ASSERT_EQ(help.exit_code, 0) << help;
    const RunResult bare = run_in_process(group);
    EXPECT_EQ(bare.exit_code, 2) << bare;
    EXPECT_EQ(bare.out, "");
    // A bare group exits with code 2, leaves standard output empty and writes exactly the help
    // page to standard error.
    EXPECT_EQ(bare.err, help.out);
  }
  // None of the help or bare-group runs may reach the server.
  EXPECT_TRUE(server.requests().empty());
}

// The options section of each page: forms, help texts and defaults.
TEST_F(TeamsCommands, HelpPagesShowEveryArgument) {
  // One help page: the subcommand path after `teams`, its expected usage line, and the start of
  // its arguments section.
  struct Page {
    std::vector<std::string> path;
    std::string usage;
    std::string arguments;  // the lines before the global options
  };
  // Column alignment follows the longest option form on each page, e.g. `--page-size <PAGE_SIZE>`
  // sets the help column for list and websites; pages with only a positional id end at the
  // `Options:` heading.
  const std::vector<Page> pages = {
      {{"list"},
       "vaxtel teams list [OPTIONS]",
       "Options:\n      --page <PAGE>            [default: 1]\n      --page-size <PAGE_SIZE>  [default: 25]\n"
       "  -q, --query <QUERY>\n"},
      {{"get"}, "vaxtel teams get [OPTIONS] <ID>", "Arguments:\n  <ID>  Team ID\n\nOptions:\n"},
      {{"create"}, "vaxtel teams create [OPTIONS] --name <NAME>", "Options:\n      --name <NAME>\n"},
      {{"update"},
       "vaxtel teams update [OPTIONS] <ID>",
       "Arguments:\n  <ID>  Team ID\n\nOptions:\n      --name <NAME>\n      --access-code <ACCESS_CODE>\n"},
      {{"delete"}, "vaxtel teams delete [OPTIONS] <ID>", "Arguments:\n  <ID>  Team ID\n\nOptions:\n"},
      {{"join"},
       "vaxtel teams join [OPTIONS] --access-code <ACCESS_CODE>",
       "Options:\n      --access-code <ACCESS_CODE>  Access code\n"},
      {{"websites"},
       "vaxtel teams websites [OPTIONS] <ID>",
       "Arguments:\n  <ID>  Team ID\n\nOptions:\n      --page <PAGE>            [default: 1]\n"
       "      --page-size <PAGE_SIZE>  [default: 25]\n"},
      {{"links"}, "vaxtel teams links [OPTIONS] <ID>", "Arguments:\n  <ID>  Team ID\n\nOptions:\n"},
      {{"pixels"}, "vaxtel teams pixels [OPTIONS] <ID>", "Arguments:\n  <ID>  Team ID\n\nOptions:\n"},
      {{"users", "list"},
       "vaxtel teams users list [OPTIONS] --team-id <TEAM_ID>",
       "Options:\n      --team-id <TEAM_ID>      Team ID\n      --page <PAGE>            [default: 1]\n"
       "      --page-size <PAGE_SIZE>  [default: 25]\n"},
      {{"users", "get"},
       "vaxtel teams users get [OPTIONS] --team-id <TEAM_ID> --user-id <USER_ID>",
       "Options:\n      --team-id <TEAM_ID>  Team ID\n      --user-id <USER_ID>  User ID\n"},
      {{"users", "add"},
       "vaxtel teams users add [OPTIONS] --team-id <TEAM_ID> --user-id <USER_ID>",
       "Options:\n      --team-id <TEAM_ID>  Team ID\n      --user-id <USER_ID>  User ID\n"
       "      --role <ROLE>        Role (member, admin) [default: member]\n"},
      {{"users", "update"},
       "vaxtel teams users update [OPTIONS] --team-id <TEAM_ID> --user-id <USER_ID> --role <ROLE>",
       "Options:\n      --team-id <TEAM_ID>  Team ID\n      --user-id <USER_ID>  User ID\n"
       "      --role <ROLE>        New role\n"},
      {{"users", "remove"},
       "vaxtel teams users remove [OPTIONS] --team-id <TEAM_ID> --user-id <USER_ID>",
       "Options:\n      --team-id <TEAM_ID>  Team ID\n      --user-id <USER_ID>  User ID\n"},
  };
  // Each text is the first line of the page at the same index in `pages`; both have 14 entries and
  // must stay in the same order.
  const std::vector<std::string> about = {"List teams",
                                          "Get team details",
                                          "Create a new team",
                                          "Update a team",
                                          "Delete a team",
                                          "Join a team with access code",
                                          "List team websites",
                                          "List team links",
                                          "List team pixels",
                                          "List team members",
                                          "Get team member details",
                                          "Add a user to a team",
                                          "Update a team member's role",
                                          "Remove a user from a team"};
  // The index pairs pages[i] with about[i], which is why the two vectors must stay aligned.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    SCOPED_TRACE(page.usage);
    // Builds `teams <path...> --help`; no global options are given, so the server is never named.
    std::vector<std::string> args = {"teams"};
    args.insert(args.end(), page.path.begin(), page.path.end());
    args.push_back("--help");
    const RunResult r = run_in_process(args);
    ASSERT_EQ(r.exit_code, 0) << r;
    // Expected start of the page: about line, blank line, usage line, blank line, then the
    // arguments section.
    const std::string head = about[i] + "\n\nUsage: " + page.usage + "\n\n" + page.arguments;
    // Only a prefix is compared, so the global options printed after these lines are not pinned; a
    // shorter output makes `substr` return it whole and the check fails.
    EXPECT_EQ(r.out.substr(0, head.size()), head);
  }
}

// With --verbose the request lines hold the URL alone, never a body.
TEST_F(TeamsCommands, VerboseLogsRequestLinesWithoutBodies) {
  // Routes are registered by path alone, without the query string.
  server.on("POST", "/api/teams/t1/users").reply(200, R"({"ok":1})");
  server.on("GET", "/api/teams/t1/links").reply(200, "[]");
  // Debug logging is turned on through the environment, and NO_COLOR keeps colour codes out of the
  // captured log text.
  const RunOptions opts{.env = {{"SPDLOG_LEVEL", "debug"}, {"NO_COLOR", "1"}}};
  const RunResult add = run_in_process({"--verbose", "--url", server.url(), "--api-key", "k3y", "teams", "users", "add",
                                        "--team-id", "t1", "--user-id", "u1"},
                                       opts);
  EXPECT_EQ(add.exit_code, 0) << add;
  // A POST logs its method and full URL, then the status and reply followed by "...".
  EXPECT_EQ(log_messages(add.err), (std::vector<std::string>{"POST " + server.url() + "/api/teams/t1/users",
                                                             R"(Response (200 OK): {"ok":1}...)"}));
  // The add body carries a role (member by default), yet the text `"role"` must appear nowhere on
  // standard error, so the body is never logged.
  EXPECT_EQ(add.err.find("\"role\""), std::string::npos) << add.err;
  const RunResult links =
      run_in_process({"--verbose", "--url", server.url(), "--api-key", "k3y", "teams", "links", "t1"}, opts);
  EXPECT_EQ(links.exit_code, 0) << links;
  // The GET line is pinned with " ?[]" after the URL, where the POST line has nothing after it;
  // the response line has the same form as for the POST.
  EXPECT_EQ(log_messages(links.err),
            (std::vector<std::string>{"GET " + server.url() + "/api/teams/t1/links ?[]", "Response (200 OK): []..."}));
}

}  // namespace
}  // namespace vaxtel::test

// The pixels subcommands in-process against the loopback server: each request (method,
// path, exact query, body), what is printed in human and JSON form, usage errors and
// failures that send nothing or report the server's answer, and ids encoded or refused.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

// Fixture whose tests prepend pixels, and for JSON also --json, to each case's args, with
// credentials from the environment.
class PixelsCommands : public FakeServerTest {
 protected:
  // The server and an API key from the environment, then "pixels".
  RunOptions env() const { return {.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}}; }
};

// A list cell that is missing or not text shows -, while an empty string stays blank; a row that
// is not an object shows - in every column. A bare array is taken as the list, and no page line
// follows even when count is present. Without data the heading still goes to stderr and the answer
// goes pretty-printed to stdout.
TEST_F(PixelsCommands, EachSubcommandSendsItsRequestAndPrintsTheAnswer) {
  // get and create print only fields present as text, but the ID line always appears, as - when
  // absent or not text. The body holds name, slug and teamId in that order whatever the flag
  // order, with only flags given; update with the id alone sends {}.
  const std::vector<GroupCase> cases = {
      {.name = "list with the default page",
       .args = {"list"},
       .route = "/api/pixels?page=1&pageSize=25",
       .reply = R"({"count":2,"data":[{"id":"p1","name":"Mail open","slug":"mail-open"},{"id":3,"name":""},[]]})",
       .want_err = "Pixels\n"
                   "  ID  Name       Slug     \n"
                   "  --  ---------  ---------\n"
                   "  p1  Mail open  mail-open\n"
                   "  -              -        \n"
                   "  -   -          -        \n"},
      {.name = "list of a page, as a bare array",
       .args = {"list", "--page", "3", "--page-size", "50"},
       .route = "/api/pixels?page=3&pageSize=50",
       .reply = "[]",
       .want_err = "Pixels\n  (no results)\n"},
      {.name = "list without a data array shows the answer",
       .args = {"list"},
       .route = "/api/pixels?page=1&pageSize=25",
       .reply = R"({"total":0})",
       .want_out = "{\n  \"total\": 0\n}\n",
       .want_err = "Pixels\n"},
      {.name = "get",
       .args = {"get", "p1"},
       .route = "/api/pixels/p1?",
       .reply = R"({"id":"p1","name":"Mail open","slug":"mail-open","createdAt":"2024-01-02"})",
       .want_err = "Pixel\n  ID: p1\n  Name: Mail open\n  Slug: mail-open\n  Created: 2024-01-02\n"},
      {.name = "get of an id alone",
       .args = {"get", "p1"},
       .route = "/api/pixels/p1?",
       .reply = R"({"id":"p1"})",
       .want_err = "Pixel\n  ID: p1\n"},
      {.name = "get answered with a text",
       .args = {"get", "p1"},
       .route = "/api/pixels/p1?",
       .reply = R"("p1")",
       .want_err = "Pixel\n  ID: -\n"},
      {.name = "create without a team",
       .args = {"create", "--name", "Mail open", "--slug", "mail-open"},
       .method = "POST",
       .route = "/api/pixels?",
       .reply = R"({"id":"p2","name":"Mail open","slug":"mail-open"})",
       .want_body = R"({"name":"Mail open","slug":"mail-open"})",
       .want_err = "Pixel created\n  ID: p2\n  Name: Mail open\n"},
      {.name = "create with a team",
       .args = {"create", "--team-id", "t1", "--name", "n", "--slug", "s"},
       .method = "POST",
       .route = "/api/pixels?",
       .reply = R"({"id":2,"name":7})",
       .want_body = R"({"name":"n","slug":"s","teamId":"t1"})",
       .want_err = "Pixel created\n  ID: -\n"},
      {.name = "update with the id alone",
       .args = {"update", "p1"},
       .method = "POST",
       .route = "/api/pixels/p1?",
       .reply = R"({"id":"p1","name":"kept"})",
       .want_body = "{}",
       .want_err = "Pixel updated\n  ID: p1\n"},
      {.name = "update with a short slug and a name",
       .args = {"update", "p1", "--slug", "short", "--name", "N"},
       .method = "POST",
       .route = "/api/pixels/p1?",
       .reply = R"({"id":"p1"})",
       .want_body = R"({"name":"N","slug":"short"})",
       .want_err = "Pixel updated\n  ID: p1\n"},
      {.name = "delete needs no confirmation",
       .args = {"delete", "p1"},
       .method = "DELETE",
       .route = "/api/pixels/p1?",
       .status = 204,
       .want_body = "",
       .want_err = "Pixel p1 deleted\n"},
  };
  // All cases share the fake server, so the loop below sees the requests of all eleven cases.
  check_cases(server, {"pixels"}, cases, env());
  for (const auto& request : server.requests()) {
    // The key from the environment rides on every request, DELETE included.
    EXPECT_EQ(request.header("x-vaxtel-api-key"), "k3y") << request.describe();
  }
}

// With --json each answer is printed pretty with sorted keys, a string answer as a quoted string;
// delete instead prints its own deleted/id object whatever the server returned.
TEST_F(PixelsCommands, JsonPrintsTheAnswerOrTheDeletionResult) {
  const std::vector<GroupCase> cases = {
      {.name = "list",
       .args = {"list"},
       .route = "/api/pixels?page=1&pageSize=25",
       .reply = R"({"data":[{"slug":"s","id":"p1"}],"count":1})",
       .want_out = "{\n  \"count\": 1,\n  \"data\": [\n"
                   "    {\n      \"id\": \"p1\",\n      \"slug\": \"s\"\n    }\n  ]\n}\n"},
      {.name = "get", .args = {"get", "p1"}, .route = "/api/pixels/p1?", .reply = R"("p1")", .want_out = "\"p1\"\n"},
      {.name = "create",
       .args = {"create", "--name", "n", "--slug", "s"},
       .method = "POST",
       .route = "/api/pixels?",
       .reply = R"({"slug":"s","name":"n","id":"p2"})",
       .want_body = R"({"name":"n","slug":"s"})",
       .want_out = "{\n  \"id\": \"p2\",\n  \"name\": \"n\",\n  \"slug\": \"s\"\n}\n"},
      {.name = "update",
       .args = {"update", "p1"},
       .method = "POST",
       .route = "/api/pixels/p1?",
       .reply = "{}",
       .want_body = "{}",
       .want_out = "{}\n"},
      {.name = "delete",
       .args = {"delete", "p1"},
       .method = "DELETE",
       .route = "/api/pixels/p1?",
       .reply = R"({"ok":true})",
       .want_out = "{\n  \"deleted\": true,\n  \"id\": \"p1\"\n}\n"},
  };
  // --json comes before pixels here, as a global option.
  check_cases(server, {"--json", "pixels"}, cases, env());
}

// Only stdout is marked as a terminal, yet the coloured lines are expected on stderr: the heading
// bold and underlined, the column header bold, the rule dim, the success line green and the rows
// plain. A last column is padded to its header, so s becomes four wide.
TEST_F(PixelsCommands, HeadingsTablesAndSuccessLinesInColourOnATerminal) {
  RunOptions terminal = env();
  terminal.stdout_tty = true;
  const std::vector<GroupCase> cases = {
      {.name = "list",
       .args = {"list"},
       .route = "/api/pixels?page=1&pageSize=25",
       .reply = R"([{"id":"p1","name":"n","slug":"s"}])",
       .want_err = "\x1b[1;4mPixels\x1b[0m\n"
                   "  \x1b[1mID  Name  Slug\x1b[0m\n"
                   "  \x1b[2m--  ----  ----\x1b[0m\n"
                   "  p1  n     s   \n"},
      {.name = "delete",
       .args = {"delete", "p1"},
       .method = "DELETE",
       .route = "/api/pixels/p1?",
       .want_err = "\x1b[32mPixel p1 deleted\x1b[0m\n"},
  };
  check_cases(server, {"pixels"}, cases, terminal);
}

// Each case expects exit 2 and the parser's usage text, and sets no route or reply for the server.
TEST_F(PixelsCommands, UsageErrorsSendNothing) {
  // delete takes no --yes, so the flag is an unexpected argument; --json after pixels leaves the
  // subcommand missing.
  const std::vector<GroupCase> cases = {
      {.name = "page not a number",
       .args = {"list", "--page", "x"},
       .want_err = usage_error("invalid value 'x' for '--page <PAGE>': invalid digit found in string",
                               "vaxtel pixels list [OPTIONS]"),
       .want_exit = 2},
      {.name = "create without a name",
       .args = {"create", "--slug", "s"},
       .want_err = usage_error("the following required arguments were not provided:\n  --name <NAME>",
                               "vaxtel pixels create [OPTIONS] --name <NAME> --slug <SLUG>"),
       .want_exit = 2},
      {.name = "no confirmation to give",
       .args = {"delete", "abc", "--yes"},
       .want_err = usage_error("unexpected argument '--yes' found\n\n  tip: to pass '--yes' as a value, use '-- --yes'",
                               "vaxtel pixels delete [OPTIONS] <ID>"),
       .want_exit = 2},
      {.name = "a global option is no subcommand",
       .args = {"--json"},
       .want_err = usage_error("'vaxtel pixels' requires a subcommand but one was not provided\n"
                               "  [subcommands: list, get, create, update, delete, help]",
                               "vaxtel pixels [OPTIONS] <COMMAND>"),
       .want_exit = 2},
  };
  check_cases(server, {"pixels"}, cases, env());
}

// 403 and 401 map to Not authenticated, 404 and 400 quote the status and the server's message, and
// an empty 200 body fails in JSON parsing for get as for list.
TEST_F(PixelsCommands, FailuresEndWithTheReportAndStatusOne) {
  const std::vector<FailureCase> cases = {
      {.name = "list refused",
       .args = {"list"},
       .route = "/api/pixels?page=1&pageSize=25",
       .status = 403,
       .want = "Not authenticated"},
      {.name = "list with an empty body",
       .args = {"list"},
       .route = "/api/pixels?page=1&pageSize=25",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "get of an unknown pixel",
       .args = {"get", "p9"},
       .route = "/api/pixels/p9?",
       .status = 404,
       .reply = R"({"message":"Pixel not found"})",
       .want = "API error (404 Not Found): Pixel not found"},
      {.name = "get with an empty body",
       .args = {"get", "p1"},
       .route = "/api/pixels/p1?",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "create with a server message",
       .args = {"create", "--name", "n", "--slug", "s"},
       .method = "POST",
       .route = "/api/pixels?",
       .status = 400,
       .reply = R"({"message":"slug taken"})",
       .want = "API error (400 Bad Request): slug taken"},
      {.name = "update refused",
       .args = {"update", "p1"},
       .method = "POST",
       .route = "/api/pixels/p1?",
       .status = 401,
       .want = "Not authenticated"},
      {.name = "delete refused",
       .args = {"delete", "p1"},
       .method = "DELETE",
       .route = "/api/pixels/p1?",
       .status = 403,
       .want = "Not authenticated"},
  };
  check_failures(server, {"pixels"}, cases, env());
}

// / becomes %2F, ? becomes %3F and % itself %25, so the id stays one segment and the real query
// still begins at the trailing ?. The delete line prints the id as given, since it holds no
// control character.
TEST_F(PixelsCommands, IdsGoIntoPathsAsOneEncodedSegment) {
  const std::vector<GroupCase> cases = {
      {.name = "get",
       .args = {"get", "a/b?c%d"},
       .route = "/api/pixels/a%2Fb%3Fc%25d?",
       .reply = "{}",
       .want_err = "Pixel\n  ID: -\n"},
      {.name = "update",
       .args = {"update", "a/b?c%d", "--slug", "s"},
       .method = "POST",
       .route = "/api/pixels/a%2Fb%3Fc%25d?",
       .reply = "{}",
       .want_body = R"({"slug":"s"})",
       .want_err = "Pixel updated\n  ID: -\n"},
      {.name = "delete",
       .args = {"delete", "a/b?c%d"},
       .method = "DELETE",
       .route = "/api/pixels/a%2Fb%3Fc%25d?",
       .want_err = "Pixel a/b?c%d deleted\n"},
  };
  check_cases(server, {"pixels"}, cases, env());
}

}  // namespace
}  // namespace vaxtel::test

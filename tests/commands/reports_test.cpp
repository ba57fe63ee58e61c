// The reports subcommands in-process (parse, dispatch, print) against the loopback server:
// each runner's path and exact body, with the website id in its sorted place or the body
// left as written, its answer on standard output in both modes; the management
// subcommands' queries, bodies, field lines, tables and deletion results in both modes;
// the bodies refused with nothing sent; and the records command lines read into.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/commands/reports.hpp"
#include "tests/commands/both_modes.hpp"
#include "tests/support/command_line.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

// The runner subcommands. Each posts to /api/reports/ followed by its name.
const std::vector<std::string> k_kinds = {"breakdown", "funnel",  "goal", "retention",  "attribution",
                                          "journey",   "revenue", "utm",  "performance"};

class ReportsCommands : public FakeServerTest {
 protected:
  // The server, a token and the website "w1", then "reports".
  std::vector<std::string> common() const { return {"--url", server.url(), "--token", "t0k", "-w", "w1", "reports"}; }

  // Writes `content` to the file `name` in a folder of this test and gives the body
  // argument that names it.
  std::string body_file(const std::string& name, const std::string& content) {
    // The file sits in this test's own home folder, so cases do not share files.
    const std::filesystem::path path = folder.home() / name;
    write_file(path, content);
    // An "@" before a path tells --body to read that file instead of taking the text itself.
    std::string argument = "@";
    argument += path.string();
    return argument;
  }

  // Home folder for the body files; each test gets its own.
  TestHome folder;
};

// A runner case: `body` sent for `kind`, the answer `reply` printed as `printed`, in both
// modes with the same standard output.
void add_run(std::vector<GroupCase>& cases, std::string name, const std::string& kind, std::vector<std::string> args,
             std::string want_body, std::string reply, std::string printed) {
  // Runners print the answer on standard output even in human mode, with only the heading "Report:
  // <kind>" on standard error. The route ends in "?" like the other report routes.
  const GroupCase human{.name = std::move(name),
                        .args = std::move(args),
                        .method = "POST",
                        .route = "/api/reports/" + kind + "?",
                        .reply = std::move(reply),
                        .want_body = std::move(want_body),
                        .want_out = printed,
                        .want_err = "Report: " + kind + "\n"};
  add_both_modes(cases, human, printed);
}

// The body "{}" goes out as {"websiteId":"w1"}. The answer's keys are sorted and it is
// pretty-printed with two-space indents, so {"y":2,"x":"a"} prints with x first.
TEST_F(ReportsCommands, EachRunnerPostsToItsKindAndPrintsTheAnswerInBothModes) {
  std::vector<GroupCase> cases;
  for (const std::string& kind : k_kinds) {
    add_run(cases, kind, kind, {kind, "--body", "{}"}, R"({"websiteId":"w1"})", R"({"rows":[{"y":2,"x":"a"}]})",
            "{\n  \"rows\": [\n    {\n      \"x\": \"a\",\n      \"y\": 2\n    }\n  ]\n}\n");
  }
  check_cases(server, common(), cases);
}

// The website id is added only to a top-level object without the exact key "websiteId". A value
// already there is kept whatever its type, including null or a number. "WebsiteId" and a nested
// websiteId do not count. Keys are sorted at every depth, inside arrays too, and the body is sent
// compact.
TEST_F(ReportsCommands, TheWebsiteIdGoesIntoAnObjectThatLacksItInItsSortedPlace) {
  std::vector<GroupCase> cases;
  const std::string ok = "{\n  \"ok\": true\n}\n";
  const std::string reply = R"({"ok":true})";
  add_run(cases, "members sorted at every depth", "funnel",
          {"funnel", "--body", R"({"z":true,"steps":[{"y":1,"b":2}],"a":"x"})"},
          R"({"a":"x","steps":[{"b":2,"y":1}],"websiteId":"w1","z":true})", reply, ok);
  add_run(cases, "another website's id is kept", "goal", {"goal", "--body", R"({"websiteId":"w2"})"},
          R"({"websiteId":"w2"})", reply, ok);
  add_run(cases, "a null website id is kept", "journey", {"journey", "--body", R"({"websiteId":null,"a":1})"},
          R"({"a":1,"websiteId":null})", reply, ok);
  add_run(cases, "a numeric website id is kept", "revenue", {"revenue", "--body", R"({"websiteId":5})"},
          R"({"websiteId":5})", reply, ok);
  add_run(cases, "a name differing in case does not count", "utm", {"utm", "--body", R"({"WebsiteId":"x"})"},
          R"({"WebsiteId":"x","websiteId":"w1"})", reply, ok);
  add_run(cases, "a nested website id does not count", "retention",
          {"retention", "--body", R"({"filter":{"websiteId":"x"}})"},
          R"({"filter":{"websiteId":"x"},"websiteId":"w1"})", reply, ok);
  // -w after the subcommand still sets the website, and the id goes into the JSON body as written,
  // not percent-encoded.
  add_run(cases, "the website given with -w after the subcommand", "breakdown",
          {"breakdown", "--body", "{}", "-w", "w 2/\xC3\xA9"}, "{\"websiteId\":\"w 2/\xC3\xA9\"}", reply, ok);
  check_cases(server, common(), cases);
}

// A body that is no object gets no website id. It is only re-serialised, so " -3 " loses its
// spaces and an array's objects get sorted keys.
TEST_F(ReportsCommands, BodiesThatAreNoObjectGoUnchanged) {
  std::vector<GroupCase> cases;
  const std::string reply = "[]";
  add_run(cases, "an array", "attribution", {"attribution", "--body", R"([{"b":1,"a":2}, 3])"}, R"([{"a":2,"b":1},3])",
          reply, "[]\n");
  add_run(cases, "a string", "performance", {"performance", "--body", R"("lcp")"}, R"("lcp")", reply, "[]\n");
  add_run(cases, "a number", "goal", {"goal", "--body", " -3 "}, "-3", reply, "[]\n");
  add_run(cases, "a boolean", "funnel", {"funnel", "--body", "true"}, "true", reply, "[]\n");
  add_run(cases, "null", "utm", {"utm", "--body", "null"}, "null", reply, "[]\n");
  check_cases(server, common(), cases);
}

// A file body drops its trailing newline when compacted. The file cases also set standard input,
// to show that @file does not read it. "@-" reads standard input instead, and leading white space
// there is accepted.
TEST_F(ReportsCommands, BodiesFromAFileAndFromStandardInput) {
  std::vector<GroupCase> cases;
  add_run(cases, "a file", "journey", {"journey", "--body", body_file("journey.json", "{\"steps\":3}\n")},
          R"({"steps":3,"websiteId":"w1"})", "7", "7\n");
  add_run(cases, "a file holding an array", "breakdown", {"breakdown", "--body", body_file("b.json", "[\"x\"]")},
          R"(["x"])", "7", "7\n");
  for (auto& c : cases) c.stdin_text = "{\"unread\":true}";
  std::vector<GroupCase> from_stdin;
  add_run(from_stdin, "standard input", "revenue", {"revenue", "--body", "@-"},
          R"({"currency":"EUR","websiteId":"w1"})", "7", "7\n");
  for (auto& c : from_stdin) c.stdin_text = "  {\"currency\":\"EUR\"}\n";
  cases.insert(cases.end(), from_stdin.begin(), from_stdin.end());
  check_cases(server, common(), cases);
}

// Whatever JSON value comes back is pretty-printed as is; only objects are reordered. The last
// case sends "[]", so no website id is added.
TEST_F(ReportsCommands, AnswersOfAnyShapeArePrintedAsTheyCame) {
  std::vector<GroupCase> cases;
  add_run(cases, "an array", "funnel", {"funnel", "--body", "{}"}, R"({"websiteId":"w1"})",
          R"([3,"x",{"b":null,"a":1}])", "[\n  3,\n  \"x\",\n  {\n    \"a\": 1,\n    \"b\": null\n  }\n]\n");
  add_run(cases, "a string", "goal", {"goal", "--body", "{}"}, R"({"websiteId":"w1"})", R"("done")", "\"done\"\n");
  add_run(cases, "a number", "utm", {"utm", "--body", "{}"}, R"({"websiteId":"w1"})", "42", "42\n");
  add_run(cases, "null", "utm", {"utm", "--body", "[]"}, "[]", "null", "null\n");
  check_cases(server, common(), cases);
}

// With standard output marked as a terminal, the heading on standard error carries the escape
// codes the test name calls bold and underlined. The answer on standard output stays plain.
TEST_F(ReportsCommands, TheHeadingIsBoldAndUnderlinedOnATerminal) {
  check_cases(server, common(),
              {{.name = "funnel",
                .args = {"funnel", "--body", "{}"},
                .method = "POST",
                .route = "/api/reports/funnel?",
                .reply = "{}",
                .want_body = R"({"websiteId":"w1"})",
                .want_out = "{}\n",
                .want_err = "\x1b[1;4mReport: funnel\x1b[0m\n"}},
              RunOptions{.stdout_tty = true});
}

// An empty or non-JSON 200 answer fails with the JSON parser's message. A 401 gives "Not
// authenticated", and a 400 shows its status and the server's message.
TEST_F(ReportsCommands, RunnerFailuresPrintNoHeading) {
  const auto sent = [](std::string name, std::string kind, int status, std::string reply, std::string want) {
    return FailureCase{.name = std::move(name),
                       .args = {kind, "--body", "{}"},
                       .method = "POST",
                       .route = "/api/reports/" + kind + "?",
                       .status = status,
                       .reply = std::move(reply),
                       .want = std::move(want)};
  };
  check_failures(server, common(),
                 {
                     sent("an empty answer", "funnel", 200, "", "EOF while parsing a value at line 1 column 0"),
                     sent("an answer that is not JSON", "goal", 200, "<html>", "expected value at line 1 column 1"),
                     sent("refused", "utm", 401, "", "Not authenticated"),
                     sent("a server error", "journey", 400, R"({"message":"Bad steps"})",
                          "API error (400 Bad Request): Bad steps"),
                 });
}

// Each bad body is tried with three subcommands that take one: a runner, create and update. Every
// case gives only arguments and a message.
TEST_F(ReportsCommands, BodiesThatAreNotExactlyOneJsonValueAreRefusedWithNothingSent) {
  // 128 nested arrays; the limit is hit at column 128, the last opening bracket.
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  // A path in the test folder that is never written, so reading it fails.
  const std::string missing = (folder.home() / "nope.json").string();
  struct Bad {
    std::string name;
    std::string body;
    std::string message;
    std::string stdin_text = "";
  };
  // Each body must be exactly one JSON value. White space alone, trailing text, a second document,
  // a leading byte-order mark and a repeated key are all refused. Reading errors name their
  // source: "stdin", or the file path with the operating system's reason.
  const std::vector<Bad> bad = {
      {"an empty text", "", "Invalid JSON body: EOF while parsing a value at line 1 column 0"},
      {"white space only", " \n ", "Invalid JSON body: EOF while parsing a value at line 2 column 1"},
      {"text after the value", "{} x", "Invalid JSON body: trailing characters at line 1 column 4"},
      {"two documents", "{}{}", "Invalid JSON body: trailing characters at line 1 column 3"},
      {"a byte-order mark", body_file("bom.json", "\xEF\xBB\xBF{}"),
       "Invalid JSON body: expected value at line 1 column 1"},
      {"nesting beyond the limit", deep, "Invalid JSON body: recursion limit exceeded at line 1 column 128"},
      {"a name given twice", R"({"a":1,"a":2})", "Invalid JSON body: duplicate field `a` at line 1 column 10"},
      {"an empty standard input", "@-", "Invalid JSON body: EOF while parsing a value at line 1 column 0"},
      {"standard input that is not UTF-8", "@-", "Cannot read stdin: stream did not contain valid UTF-8", "\"\xFF\""},
      {"a missing file", "@" + missing, "Cannot read " + missing + ": No such file or directory"},
  };
  std::vector<FailureCase> cases;
  // The same body and standard input go to all three subcommands, so their messages must match
  // word for word.
  for (const Bad& b : bad) {
    cases.push_back({.name = "runner, " + b.name,
                     .args = {"retention", "--body", b.body},
                     .want = b.message,
                     .stdin_text = b.stdin_text});
    cases.push_back({.name = "create, " + b.name,
                     .args = {"create", "--type", "funnel", "--name", "N", "--body", b.body},
                     .want = b.message,
                     .stdin_text = b.stdin_text});
    cases.push_back({.name = "update, " + b.name,
                     .args = {"update", "r1", "--body", b.body},
                     .want = b.message,
                     .stdin_text = b.stdin_text});
  }
  check_failures(server, common(), cases);
}

// The query carries websiteId, page and pageSize in that order, with defaults 1 and 25. In the
// table each column is as wide as its widest cell, the last column included, so rows end in
// padding. Cells that are not strings and rows that are not objects print "-".
TEST_F(ReportsCommands, ListSendsTheWebsiteAndPagingInOrderAndTabulatesStrings) {
  std::vector<GroupCase> cases;
  const std::string route = "/api/reports?websiteId=w1&page=1&pageSize=25";
  const std::string two = R"({"count":3,"data":[{"id":"r1","name":"Signups","type":"funnel",)"
                          R"("createdAt":"2024-01-02T03:04:05Z","parameters":{"a":1}},)"
                          R"({"id":7,"name":null,"type":["x"],"createdAt":false},"odd"]})";
  add_both_modes(cases,
                 {.name = "the default page",
                  .args = {"list"},
                  .route = route,
                  .reply = two,
                  .want_err = "Reports\n"
                              "  ID  Name     Type    Created             \n"
                              "  --  -------  ------  --------------------\n"
                              "  r1  Signups  funnel  2024-01-02T03:04:05Z\n"
                              "  -   -        -       -                   \n"
                              "  -   -        -       -                   \n"},
                 pretty(two));
  add_both_modes(
      cases,
      {.name = "a bare array",
       .args = {"list", "--page", "3", "--page-size", "100"},
       .route = "/api/reports?websiteId=w1&page=3&pageSize=100",
       .reply = R"([{"name":"A","id":"r2"}])",
       .want_err = "Reports\n  ID  Name  Type  Created\n  --  ----  ----  -------\n  r2  A     -     -      \n"},
      "[\n  {\n    \"id\": \"r2\",\n    \"name\": \"A\"\n  }\n]\n");
  // In a query, a space becomes "+" and "/" becomes %2F; the path segments elsewhere use %20 for a
  // space instead. Negative and zero paging go out as given.
  add_both_modes(cases,
                 {.name = "no reports",
                  .args = {"list", "--page=-1", "--page-size", "0", "-w", "w 1/x"},
                  .route = "/api/reports?websiteId=w+1%2Fx&page=-1&pageSize=0",
                  .reply = R"({"data":[],"count":0})",
                  .want_err = "Reports\n  (no results)\n"},
                 "{\n  \"count\": 0,\n  \"data\": []\n}\n");
  // When data is not an array, human mode prints the heading on standard error and the answer as
  // JSON on standard output; a scalar answer does the same.
  add_both_modes(cases,
                 {.name = "an answer without rows",
                  .args = {"list"},
                  .route = route,
                  .reply = R"({"data":{"b":1,"a":2}})",
                  .want_out = "{\n  \"data\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}\n",
                  .want_err = "Reports\n"},
                 "{\n  \"data\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}\n");
  add_both_modes(cases,
                 {.name = "a scalar answer",
                  .args = {"list"},
                  .route = route,
                  .reply = "5",
                  .want_out = "5\n",
                  .want_err = "Reports\n"},
                 "5\n");
  check_cases(server, common(), cases);
}

// The id is encoded as one path segment, "/", "?" and "%" included. Fields whose value is not a
// string show "-". The Created line is left out entirely unless createdAt is a string.
TEST_F(ReportsCommands, GetShowsStringMembersOnly) {
  std::vector<GroupCase> cases;
  const std::string full = R"({"id":"r1","name":"Signups","type":"funnel","createdAt":"2024-01-02","parameters":{}})";
  add_both_modes(cases,
                 {.name = "every member",
                  .args = {"get", "r1"},
                  .route = "/api/reports/r1?",
                  .reply = full,
                  .want_err = "Report\n  ID: r1\n  Name: Signups\n  Type: funnel\n  Created: 2024-01-02\n"},
                 pretty(full));
  add_both_modes(cases,
                 {.name = "members of other kinds, no date",
                  .args = {"get", "a/b?c%d"},
                  .route = "/api/reports/a%2Fb%3Fc%25d?",
                  .reply = R"({"id":42,"name":null,"createdAt":null})",
                  .want_err = "Report\n  ID: -\n  Name: -\n  Type: -\n"},
                 "{\n  \"createdAt\": null,\n  \"id\": 42,\n  \"name\": null\n}\n");
  add_both_modes(cases,
                 {.name = "an answer that is no object",
                  .args = {"get", "r1"},
                  .route = "/api/reports/r1?",
                  .reply = R"(["r1"])",
                  .want_err = "Report\n  ID: -\n  Name: -\n  Type: -\n"},
                 "[\n  \"r1\"\n]\n");
  check_cases(server, common(), cases);
}

// Create sends the name, the type, the website id and the body under "parameters", with {} when no
// body is given. Type and name are taken as any text, even empty. Update posts only the fields
// given, with no website id, so with none it sends {}. Human mode shows ID and Name after create,
// only ID after update, and "-" for values that are not strings.
TEST_F(ReportsCommands, CreateAndUpdateSendSortedBodiesAndShowTheServersAnswer) {
  std::vector<GroupCase> cases;
  const std::string created = R"({"id":"r9","name":"From server","type":"funnel"})";
  const std::string created_json = pretty(created);
  add_both_modes(cases,
                 {.name = "create without a body",
                  .args = {"create", "--type", "funnel", "--name", "Signups"},
                  .method = "POST",
                  .route = "/api/reports?",
                  .reply = created,
                  .want_body = R"({"name":"Signups","parameters":{},"type":"funnel","websiteId":"w1"})",
                  .want_err = "Report created\n  ID: r9\n  Name: From server\n"},
                 created_json);
  add_both_modes(cases,
                 {.name = "create with an array body",
                  .args = {"create", "--name", "", "--type", "any text", "--body", R"([{"z":1,"a":2}])"},
                  .method = "POST",
                  .route = "/api/reports?",
                  .reply = R"({"id":5})",
                  .want_body = R"({"name":"","parameters":[{"a":2,"z":1}],"type":"any text","websiteId":"w1"})",
                  .want_err = "Report created\n  ID: -\n  Name: -\n"},
                 "{\n  \"id\": 5\n}\n");
  add_both_modes(
      cases,
      {.name = "create with a body from a file",
       .args = {"create", "--type", "goal", "--name", "G", "--body", body_file("p.json", R"({"goal":"/buy"})")},
       .method = "POST",
       .route = "/api/reports?",
       .reply = created,
       .want_body = R"({"name":"G","parameters":{"goal":"/buy"},"type":"goal","websiteId":"w1"})",
       .want_err = "Report created\n  ID: r9\n  Name: From server\n"},
      created_json);
  add_both_modes(cases,
                 {.name = "update with nothing",
                  .args = {"update", "r1"},
                  .method = "POST",
                  .route = "/api/reports/r1?",
                  .reply = R"({"id":"r1","name":"kept"})",
                  .want_body = "{}",
                  .want_err = "Report updated\n  ID: r1\n"},
                 "{\n  \"id\": \"r1\",\n  \"name\": \"kept\"\n}\n");
  add_both_modes(cases,
                 {.name = "update the name",
                  .args = {"update", "r 1", "--name", "New"},
                  .method = "POST",
                  .route = "/api/reports/r%201?",
                  .reply = "{}",
                  .want_body = R"({"name":"New"})",
                  .want_err = "Report updated\n  ID: -\n"},
                 "{}\n");
  add_both_modes(cases,
                 {.name = "update both from standard input",
                  .args = {"update", "r1", "--body", "@-", "--name", "N"},
                  .method = "POST",
                  .route = "/api/reports/r1?",
                  .reply = R"({"id":"r1"})",
                  .want_body = R"({"name":"N","parameters":{"a":[],"b":null}})",
                  .want_err = "Report updated\n  ID: r1\n",
                  .stdin_text = R"({"b":null,"a":[]})"},
                 "{\n  \"id\": \"r1\"\n}\n");
  check_cases(server, common(), cases);
}

// The answer is never parsed, so HTML or an empty 204 still succeeds. Human mode names the id as
// typed while the path encodes it. JSON mode prints a result object made by the command itself.
TEST_F(ReportsCommands, DeleteNamesTheIdAsTypedAndReadsNoAnswer) {
  std::vector<GroupCase> cases;
  add_both_modes(cases,
                 {.name = "an id with a slash",
                  .args = {"delete", "r/1"},
                  .method = "DELETE",
                  .route = "/api/reports/r%2F1?",
                  .reply = "<html>not JSON</html>",
                  .want_err = "Report r/1 deleted\n"},
                 "{\n  \"deleted\": true,\n  \"id\": \"r/1\"\n}\n");
  add_both_modes(cases,
                 {.name = "an empty answer",
                  .args = {"delete", "r2"},
                  .method = "DELETE",
                  .route = "/api/reports/r2?",
                  .status = 204,
                  .want_err = "Report r2 deleted\n"},
                 "{\n  \"deleted\": true,\n  \"id\": \"r2\"\n}\n");
  check_cases(server, common(), cases);
}

// Create needs a JSON answer, so an empty one fails. A 404 with plain text uses that text as the
// message, and a 403 gives "Not authenticated".
TEST_F(ReportsCommands, ManagementFailures) {
  check_failures(server, common(),
                 {
                     {.name = "an empty answer to create",
                      .args = {"create", "--type", "t", "--name", "n"},
                      .method = "POST",
                      .route = "/api/reports?",
                      .reply = "",
                      .want = "EOF while parsing a value at line 1 column 0"},
                     {.name = "an unknown report",
                      .args = {"get", "r0"},
                      .route = "/api/reports/r0?",
                      .status = 404,
                      .reply = "Report not found",
                      .want = "API error (404 Not Found): Report not found"},
                     {.name = "a refused deletion",
                      .args = {"delete", "r0"},
                      .method = "DELETE",
                      .route = "/api/reports/r0?",
                      .status = 403,
                      .want = "Not authenticated"},
                 });
}

// The base arguments leave out -w, so each listed subcommand must fail with the full hint on how
// to set a website.
TEST_F(ReportsCommands, EverySubcommandNeedsAWebsite) {
  std::vector<FailureCase> cases;
  const std::string no_website =
      "No website ID.\nUse -w/--website <id>, set VAXTEL_WEBSITE=<uuid>, or set default_website_id in "
      "~/.config/vaxtel/config.toml.";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list"}, {"get", "r1"}, {"update", "r1"}, {"delete", "r1"}, {"goal", "--body", "[]"}}) {
    cases.push_back({.name = args.front(), .args = args, .want = no_website});
  }
  check_failures(server, {"--url", server.url(), "--token", "t0k", "reports"}, cases);
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

using testing::expect_group;
using testing::expect_records;
using testing::expect_refused;
using testing::SubcommandRow;

// Each row gives the subcommand's name, its help text and its arguments: value name, type,
// default, whether it is required, and help text. Rows must appear in this order.
TEST(ReportsDeclaration, SubcommandsInOrderWithTheirArguments) {
  const std::string body = "--body <BODY> required [Report body JSON or @file.json]";
  const std::vector<SubcommandRow> rows = {
      {"list", "List reports", {"--page <PAGE> i64 =1", "--page-size <PAGE_SIZE> i64 =25"}},
      {"get", "Get report details", {"<ID> required [Report ID]"}},
      {"create",
       "Create a report",
       {"--type <REPORT_TYPE> required [Report type]", "--name <NAME> required [Report name]",
        "--body <BODY> [Report body JSON or @file.json]"}},
      {"update",
       "Update a report",
       {"<ID> required [Report ID]", "--name <NAME>", "--body <BODY> [Report body JSON or @file.json]"}},
      {"delete", "Delete a report", {"<ID> required [Report ID]"}},
      {"breakdown", "Run a breakdown report", {body}},
      {"funnel", "Run a funnel report", {body}},
      {"goal", "Run a goals report", {body}},
      {"retention", "Run a retention report", {body}},
      {"attribution", "Run an attribution report", {body}},
      {"journey", "Run a journey report", {body}},
      {"revenue", "Run a revenue report", {body}},
      {"utm", "Run a UTM report", {body}},
      {"performance", "Run a performance (web vitals) report", {body}},
  };
  expect_group(describe(tag<ReportsCommand>{}).command(), "Report management and generation", rows);
}

// Parsing only fills records. Bodies stay as typed, "@r.json", "@-" and "" included, with nothing
// read yet. Negative and zero paging are accepted, and global options before or after the
// subcommand leave the record unchanged.
TEST(ReportsDeclaration, CommandLinesReadIntoRecords) {
  expect_records<ReportsCommand>(
      "reports",
      {
          {"list with the defaults", {"list"}, ReportsList{.page = 1, .page_size = 25}},
          {"list with paging", {"list", "--page", "3", "--page-size", "100"}, ReportsList{.page = 3, .page_size = 100}},
          {"list with zero and a negative size",
           {"list", "--page", "0", "--page-size=-5"},
           ReportsList{.page = 0, .page_size = -5}},
          {"list with global options after it",
           {"list", "--json", "-w", "w9"},
           ReportsList{.page = 1, .page_size = 25}},
          {"get", {"get", "42"}, ReportsGet{"42"}},
          {"create without a body",
           {"create", "--type", "funnel", "--name", "Signups"},
           ReportsCreate{.report_type = "funnel", .name = "Signups"}},
          {"create keeps any type and an @ body as typed",
           {"create", "--name", "", "--type", "no such kind", "--body", "@r.json"},
           ReportsCreate{.report_type = "no such kind", .name = "", .body = "@r.json"}},
          {"update bare", {"update", "42"}, ReportsUpdate{.id = "42"}},
          {"update everything",
           {"update", "42", "--name", "N", "--body", "@-"},
           ReportsUpdate{.id = "42", .name = "N", .body = "@-"}},
          {"delete", {"delete", "r 1"}, ReportsDelete{"r 1"}},
          {"breakdown", {"breakdown", "--body", "{}"}, ReportsBreakdown{"{}"}},
          {"funnel", {"funnel", "--body", ""}, ReportsFunnel{""}},
          {"goal", {"goal", "--body", "[1]"}, ReportsGoal{"[1]"}},
          {"retention", {"retention", "--body=@-"}, ReportsRetention{"@-"}},
          {"attribution", {"attribution", "--body", "null"}, ReportsAttribution{"null"}},
          {"journey", {"journey", "--body", "@j.json"}, ReportsJourney{"@j.json"}},
          {"revenue", {"revenue", "--body", "x"}, ReportsRevenue{"x"}},
          {"utm", {"utm", "--body", "@u.json"}, ReportsUtm{"@u.json"}},
          {"performance", {"--json", "performance", "--body", "7"}, ReportsPerformance{"7"}},
      });
}

// Update takes no --type, --body may appear only once, a runner needs a body, and kinds outside
// the declared subcommands are refused.
TEST(ReportsDeclaration, TheParserRefusesBadLines) {
  expect_refused(
      "reports",
      {
          {"a page that is no number",
           {"list", "--page", "two"},
           "error: invalid value 'two' for '--page <PAGE>': invalid digit found in string"},
          {"get without an id", {"get"}, "error: the following required arguments were not provided:"},
          {"create without a name",
           {"create", "--type", "funnel"},
           "error: the following required arguments were not provided:"},
          {"a type for update", {"update", "42", "--type", "funnel"}, "error: unexpected argument '--type' found"},
          {"a runner without a body", {"utm"}, "error: the following required arguments were not provided:"},
          {"a body given twice",
           {"goal", "--body", "{}", "--body", "[]"},
           "error: the argument '--body <BODY>' cannot be used multiple times"},
          {"a kind that is not one", {"cohort", "--body", "{}"}, "error: unrecognized subcommand 'cohort'"},
      });
}

}  // namespace
}  // namespace vaxtel::cli

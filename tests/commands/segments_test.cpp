// The segments subcommands in-process (parse, dispatch, print) against the loopback
// server: both ids as path segments, the paging query in order, bodies in the record's
// member order with untyped values sorted inside, field lines and tables of string
// members, the answer as JSON where there is no table, deletion results, in both modes;
// the bodies refused with nothing sent; and the records command lines read into.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/commands/segments.hpp"
#include "tests/commands/both_modes.hpp"
#include "tests/support/command_line.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

// Fixture over the loopback server from FakeServerTest; each test passes common() as the argument
// prefix, so every case's args are only what follows "segments".
class SegmentsCommands : public FakeServerTest {
 protected:
  // The server, an API key and the website "w1", then "segments".
  std::vector<std::string> common() const {
    // The website is given before "segments"; a later -w in a case's own args replaces it, as the
    // routes of the "w/1" and "w%" cases show.
    return {"--url", server.url(), "--api-key", "k3y", "-w", "w1", "segments"};
  }

  // A temporary home folder: the create cases write a body file into it, and the failure cases
  // name a file in it that is never written.
  TestHome folder;
};

TEST_F(SegmentsCommands, ListSendsThePagingInOrderAndTabulatesStrings) {
  std::vector<GroupCase> cases;
  // Three elements: a full record, one whose id is a number and name is null, and a bare string
  // that is not an object; each of them becomes a table row.
  const std::string three = R"({"count":3,"data":[{"id":"s1","name":"Mobile","type":"filter","parameters":{}},)"
                            R"({"id":7,"name":null},"odd"]})";
  // A missing or non-string member prints "-", so the second and third elements fill whole rows
  // with dashes; each column is padded to its widest cell, header included, which widens "Type" to
  // the width of "filter".
  add_both_modes(cases,
                 {.name = "the default page",
                  .args = {"list"},
                  .route = "/api/websites/w1/segments?page=1&pageSize=25",
                  .reply = three,
                  .want_err = "Segments\n"
                              "  ID  Name    Type  \n"
                              "  --  ------  ------\n"
                              "  s1  Mobile  filter\n"
                              "  -   -       -     \n"
                              "  -   -       -     \n"},
                 pretty(three));
  // A bare array is tabulated like the data member. The -w after the subcommand wins over the one
  // in common(), and its slash is encoded as %2F so the website stays one path segment; Name keeps
  // its header width of 4 because no row has a string name.
  add_both_modes(cases,
                 {.name = "a bare array on another page of another website",
                  .args = {"list", "--page", "2", "--page-size", "10", "-w", "w/1"},
                  .route = "/api/websites/w%2F1/segments?page=2&pageSize=10",
                  .reply = R"([{"type":"filter","id":"s2"}])",
                  .want_err = "Segments\n  ID  Name  Type  \n  --  ----  ------\n  s2  -     filter\n"},
                 "[\n  {\n    \"id\": \"s2\",\n    \"type\": \"filter\"\n  }\n]\n");
  // Zero and negative paging values go into the query unchanged; an empty data list prints "(no
  // results)" under the heading instead of a header and rule.
  add_both_modes(cases,
                 {.name = "no segments",
                  .args = {"list", "--page=-2", "--page-size", "0"},
                  .route = "/api/websites/w1/segments?page=-2&pageSize=0",
                  .reply = R"({"data":[],"count":0})",
                  .want_err = "Segments\n  (no results)\n"},
                 "{\n  \"count\": 0,\n  \"data\": []\n}\n");
  // When data is not an array there is no table: only the heading goes to standard error, and the
  // whole answer goes to standard output as indented JSON.
  add_both_modes(cases,
                 {.name = "data that is an object",
                  .args = {"list"},
                  .route = "/api/websites/w1/segments?page=1&pageSize=25",
                  .reply = R"({"data":{"id":"s1"}})",
                  .want_out = "{\n  \"data\": {\n    \"id\": \"s1\"\n  }\n}\n",
                  .want_err = "Segments\n"},
                 "{\n  \"data\": {\n    \"id\": \"s1\"\n  }\n}\n");
  // The same happens when data is absent; a differently named array member is not tabulated in its
  // place.
  add_both_modes(cases,
                 {.name = "an object without data",
                  .args = {"list"},
                  .route = "/api/websites/w1/segments?page=1&pageSize=25",
                  .reply = R"({"segments":[]})",
                  .want_out = "{\n  \"segments\": []\n}\n",
                  .want_err = "Segments\n"},
                 "{\n  \"segments\": []\n}\n");
  // Every route here ends in "?" even when no query parameter is sent, so get, create, update and
  // delete are matched on the path followed by an empty query.
  check_cases(server, common(), cases);
}

TEST_F(SegmentsCommands, GetShowsStringMembersOnly) {
  std::vector<GroupCase> cases;
  const std::string full = R"({"id":"s1","name":"Mobile","type":"filter","createdAt":"2024-05-06T07:08:09Z"})";
  // Each string member gets a labelled line, in the order ID, Name, Type, Created.
  add_both_modes(cases,
                 {.name = "every member",
                  .args = {"get", "s1"},
                  .route = "/api/websites/w1/segments/s1?",
                  .reply = full,
                  .want_err = "Segment\n  ID: s1\n  Name: Mobile\n  Type: filter\n  Created: 2024-05-06T07:08:09Z\n"},
                 pretty(full));
  // ID, Name and Type always print, with "-" when their member is not a string, but the Created
  // line is dropped entirely when createdAt is null. Both ids are percent-encoded as single path
  // segments: the space becomes %20, "?" becomes %3F and "%" becomes %25.
  add_both_modes(
      cases,
      {.name = "members of other kinds and encoded ids",
       .args = {"get", "s 1?", "-w", "w%"},
       .route = "/api/websites/w%25/segments/s%201%3F?",
       .reply = R"({"id":1,"name":true,"type":{"k":"filter"},"createdAt":null})",
       .want_err = "Segment\n  ID: -\n  Name: -\n  Type: -\n"},
      "{\n  \"createdAt\": null,\n  \"id\": 1,\n  \"name\": true,\n  \"type\": {\n    \"k\": \"filter\"\n  }\n}\n");
  // An answer that is not an object still prints the heading and the three dash lines; its JSON
  // form is the string unchanged.
  add_both_modes(cases,
                 {.name = "an answer that is no object",
                  .args = {"get", "s1"},
                  .route = "/api/websites/w1/segments/s1?",
                  .reply = R"("s1")",
                  .want_err = "Segment\n  ID: -\n  Name: -\n  Type: -\n"},
                 "\"s1\"\n");
  check_cases(server, common(), cases);
}

TEST_F(SegmentsCommands, CreateAndUpdateKeepTheRecordsMemberOrder) {
  std::vector<GroupCase> cases;
  // The printed Name comes from this reply, not from the --name the command sent.
  const std::string created = R"({"id":"s9","name":"From server","type":"filter"})";
  // The members are written out of alphabetical order, so the body sent shows whether they were
  // sorted.
  write_file(folder.home() / "mobile.json", R"({"os":"iOS","device":"mobile"})");
  // Without --body the request still carries an empty parameters object. The outer members come in
  // the record's order, type, name, parameters, with type fixed to "filter", and the quotes typed
  // inside the name are escaped in the JSON.
  add_both_modes(cases,
                 {.name = "create without a body",
                  .args = {"create", "--name", "Mobile \"EU\""},
                  .method = "POST",
                  .route = "/api/websites/w1/segments?",
                  .reply = created,
                  .want_body = R"({"type":"filter","name":"Mobile \"EU\"","parameters":{}})",
                  .want_err = "Segment created\n  ID: s9\n  Name: From server\n"},
                 pretty(created));
  // "@" followed by a path reads that file; its object becomes parameters with its members sorted,
  // device before os, while the outer members keep the record's order.
  add_both_modes(cases,
                 {.name = "create with parameters from a file",
                  .args = {"create", "--name", "M", "--body", "@" + (folder.home() / "mobile.json").string()},
                  .method = "POST",
                  .route = "/api/websites/w1/segments?",
                  .reply = created,
                  .want_body = R"({"type":"filter","name":"M","parameters":{"device":"mobile","os":"iOS"}})",
                  .want_err = "Segment created\n  ID: s9\n  Name: From server\n"},
                 pretty(created));
  // Any JSON value is taken as parameters, here the number 12, and an empty name is still sent as
  // "". A numeric id and a null name in the reply both print "-".
  add_both_modes(cases,
                 {.name = "create with a number",
                  .args = {"create", "--name", "", "--body", "12"},
                  .method = "POST",
                  .route = "/api/websites/w1/segments?",
                  .reply = R"({"id":9,"name":null})",
                  .want_body = R"({"type":"filter","name":"","parameters":12})",
                  .want_err = "Segment created\n  ID: -\n  Name: -\n"},
                 "{\n  \"id\": 9,\n  \"name\": null\n}\n");
  // "@-" reads standard input, whose trailing newline is accepted; the object inside the array
  // comes out with "a" before "z", so the sorting reaches values nested in arrays.
  add_both_modes(cases,
                 {.name = "create with an array from standard input",
                  .args = {"create", "--name", "A", "--body", "@-"},
                  .method = "POST",
                  .route = "/api/websites/w1/segments?",
                  .reply = created,
                  .want_body = R"({"type":"filter","name":"A","parameters":[{"a":1,"z":0}]})",
                  .want_err = "Segment created\n  ID: s9\n  Name: From server\n",
                  .stdin_text = "[{\"z\":0,\"a\":1}]\n"},
                 pretty(created));
  // Update sends only the members that were given, and never a type, so with neither option the
  // body is the empty object.
  add_both_modes(cases,
                 {.name = "update with nothing",
                  .args = {"update", "s1"},
                  .method = "POST",
                  .route = "/api/websites/w1/segments/s1?",
                  .reply = R"({"id":"s1","name":"kept"})",
                  .want_body = "{}",
                  .want_err = "Segment updated\n  ID: s1\n"},
                 "{\n  \"id\": \"s1\",\n  \"name\": \"kept\"\n}\n");
  // An empty --name still counts as given and is sent; the slash in the id becomes %2F in the
  // route, while the printed ID comes from the reply.
  add_both_modes(cases,
                 {.name = "update an empty name",
                  .args = {"update", "s/1", "--name", ""},
                  .method = "POST",
                  .route = "/api/websites/w1/segments/s%2F1?",
                  .reply = R"({"id":"s/1"})",
                  .want_body = R"({"name":""})",
                  .want_err = "Segment updated\n  ID: s/1\n"},
                 "{\n  \"id\": \"s/1\"\n}\n");
  // The body puts name before parameters whatever order the options were typed in, and nested
  // objects are sorted at every depth; an array reply has no id, so ID prints "-".
  add_both_modes(cases,
                 {.name = "update both",
                  .args = {"update", "s1", "--body", R"({"b":{"d":1,"c":2},"a":null})", "--name", "N"},
                  .method = "POST",
                  .route = "/api/websites/w1/segments/s1?",
                  .reply = "[]",
                  .want_body = R"({"name":"N","parameters":{"a":null,"b":{"c":2,"d":1}}})",
                  .want_err = "Segment updated\n  ID: -\n"},
                 "[]\n");
  check_cases(server, common(), cases);
}

// The printed line and the JSON are built from the id as typed, not from the reply, so the
// unparsable answer still ends in success; the id is percent-encoded only in the route.
TEST_F(SegmentsCommands, DeleteNamesTheIdAsTypedAndReadsNoAnswer) {
  std::vector<GroupCase> cases;
  add_both_modes(cases,
                 {.name = "an id with a question mark",
                  .args = {"delete", "s?1"},
                  .method = "DELETE",
                  .route = "/api/websites/w1/segments/s%3F1?",
                  .reply = "{not JSON",
                  .want_err = "Segment s?1 deleted\n"},
                 "{\n  \"deleted\": true,\n  \"id\": \"s?1\"\n}\n");
  check_cases(server, common(), cases);
}

TEST_F(SegmentsCommands, FailuresSendNothingOrPrintNothingButTheReport) {
  std::vector<FailureCase> cases;
  // Each pair is a body and the whole report expected for it. For instance, "[1] [2]" fails at
  // column 5, where the second value starts, 128 opening brackets reach the recursion limit on the
  // 128th, and a leading byte-order mark is not skipped, so the value is expected at column 1.
  const std::vector<std::pair<std::string, std::string>> bad_bodies = {
      {"", "Invalid JSON body: EOF while parsing a value at line 1 column 0"},
      {"[1] [2]", "Invalid JSON body: trailing characters at line 1 column 5"},
      {"{\"a\":1} // note", "Invalid JSON body: trailing characters at line 1 column 9"},
      {std::string(128, '[') + std::string(128, ']'),
       "Invalid JSON body: recursion limit exceeded at line 1 column 128"},
      {"\xEF\xBB\xBF[]", "Invalid JSON body: expected value at line 1 column 1"},
  };
  // Each body is tried on both create and update. Case names keep the first 8 characters, so the
  // bracket body is named by eight brackets and the empty body by the bare prefix.
  for (const auto& [body, message] : bad_bodies) {
    cases.push_back({.name = "create with " + body.substr(0, 8),
                     .args = {"create", "--name", "n", "--body", body},
                     .want = message});
    cases.push_back(
        {.name = "update with " + body.substr(0, 8), .args = {"update", "s1", "--body", body}, .want = message});
  }
  // Empty standard input fails exactly as an empty inline body does.
  cases.push_back({.name = "empty standard input",
                   .args = {"create", "--name", "n", "--body", "@-"},
                   .want = "Invalid JSON body: EOF while parsing a value at line 1 column 0"});
  // Never created in folder, so the report is the path followed by the system's error text.
  const std::string missing = (folder.home() / "none.json").string();
  cases.push_back({.name = "a missing file",
                   .args = {"update", "s1", "--body", "@" + missing},
                   .want = "Cannot read " + missing + ": No such file or directory"});
  // A 201 with an empty reply fails because create parses its answer, unlike delete above, which
  // accepts even text that is not JSON.
  cases.push_back({.name = "an empty answer to create",
                   .args = {"create", "--name", "n"},
                   .method = "POST",
                   .route = "/api/websites/w1/segments?",
                   .status = 201,
                   .want = "EOF while parsing a value at line 1 column 0"});
  // The report joins the status, its reason phrase and the answer's message member.
  cases.push_back({.name = "an unknown segment",
                   .args = {"delete", "s0"},
                   .method = "DELETE",
                   .route = "/api/websites/w1/segments/s0?",
                   .status = 404,
                   .reply = R"({"message":"Segment not found"})",
                   .want = "API error (404 Not Found): Segment not found"});
  check_failures(server, common(), cases);
}

TEST_F(SegmentsCommands, EverySubcommandNeedsAWebsite) {
  std::vector<FailureCase> cases;
  const std::string no_website =
      "No website ID.\nUse -w/--website <id>, set VAXTEL_WEBSITE=<uuid>, or set default_website_id in "
      "~/.config/vaxtel/config.toml.";
  // One case per subcommand, named by its first word; even delete and get, which only need an id,
  // are refused with the same report.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list"}, {"get", "s1"}, {"create", "--name", "n"}, {"update", "s1"}, {"delete", "s1"}}) {
    cases.push_back({.name = args.front(), .args = args, .want = no_website});
  }
  // This prefix omits -w w1, so none of the cases gives a website on the command line.
  check_failures(server, {"--url", server.url(), "--api-key", "k3y", "segments"}, cases);
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

using testing::expect_group;
using testing::expect_records;
using testing::expect_refused;
using testing::SubcommandRow;

TEST(SegmentsDeclaration, SubcommandsInOrderWithTheirArguments) {
  // Each row holds the subcommand name, its about text and its arguments, each written as value
  // name, type, default, a required mark and help text in brackets.
  const std::vector<SubcommandRow> rows = {
      {"list", "List segments", {"--page <PAGE> i64 =1", "--page-size <PAGE_SIZE> i64 =25"}},
      {"get", "Get segment details", {"<ID> required [Segment ID]"}},
      {"create", "Create a segment", {"--name <NAME> required", "--body <BODY> [Segment body JSON or @file.json]"}},
      {"update",
       "Update a segment",
       {"<ID> required [Segment ID]", "--name <NAME>", "--body <BODY> [Segment body JSON or @file.json]"}},
      {"delete", "Delete a segment", {"<ID> required [Segment ID]"}},
  };
  // The group's about text is checked together with the rows, in the order listed.
  expect_group(describe(tag<SegmentsCommand>{}).command(), "Segment management", rows);
}

TEST(SegmentsDeclaration, CommandLinesReadIntoRecords) {
  // Global options such as --json and -w may stand around the subcommand and leave no trace in the
  // record; an "@" body is stored as typed and read only when the command runs, and "--" lets an
  // id that starts with a dash through.
  expect_records<SegmentsCommand>(
      "segments", {
                      {"list with the defaults", {"list"}, SegmentsList{.page = 1, .page_size = 25}},
                      {"list with paging",
                       {"list", "--page", "3", "--page-size", "100"},
                       SegmentsList{.page = 3, .page_size = 100}},
                      {"list with zero and a negative page",
                       {"list", "--page=-1", "--page-size", "0"},
                       SegmentsList{.page = -1, .page_size = 0}},
                      {"get with global options around it", {"--json", "get", "s1", "-w", "w9"}, SegmentsGet{"s1"}},
                      {"create with a name alone", {"create", "--name", "Mobile"}, SegmentsCreate{.name = "Mobile"}},
                      {"create with an @ body kept as typed",
                       {"create", "--name", "", "--body", "@seg.json"},
                       SegmentsCreate{.name = "", .body = "@seg.json"}},
                      {"update bare", {"update", "s1"}, SegmentsUpdate{.id = "s1"}},
                      {"update with standard input",
                       {"update", "s1", "--body", "@-", "--name", "N"},
                       SegmentsUpdate{.id = "s1", .name = "N", .body = "@-"}},
                      {"delete a dashed id", {"delete", "--", "-s1"}, SegmentsDelete{"-s1"}},
                  });
}

TEST(SegmentsDeclaration, TheParserRefusesBadLines) {
  // "--page" followed by "-1" as a separate word is taken as a flag, so --page is left without a
  // value, while "--page=-1" is accepted above. List has no --query option, and --name may be
  // given only once.
  expect_refused("segments",
                 {
                     {"a fraction for a page",
                      {"list", "--page", "1.5"},
                      "error: invalid value '1.5' for '--page <PAGE>': invalid digit found in string"},
                     {"a negative page as its own word",
                      {"list", "--page", "-1"},
                      "error: a value is required for '--page <PAGE>' but none was supplied"},
                     {"no search on list", {"list", "--query", "x"}, "error: unexpected argument '--query' found"},
                     {"get without an id", {"get"}, "error: the following required arguments were not provided:"},
                     {"delete without an id", {"delete"}, "error: the following required arguments were not provided:"},
                     {"create without a name",
                      {"create", "--body", "{}"},
                      "error: the following required arguments were not provided:"},
                     {"a name given twice",
                      {"update", "s1", "--name", "a", "--name", "b"},
                      "error: the argument '--name <NAME>' cannot be used multiple times"},
                 });
}

}  // namespace
}  // namespace vaxtel::cli

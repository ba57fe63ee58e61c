// The links subcommands in-process against the loopback server: each request (method, path,
// exact query, body), what is printed in human and JSON form, the link's own --url kept
// apart from the server URL both ways, usage errors and failures that send nothing or
// report the server's answer, and ids encoded or refused.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

// Fixture built on FakeServerTest. It builds GroupCase and FailureCase lists directly, with
// method, body and exit status as named fields. common() puts the server URL and token before
// 'links', so any --url after a subcommand is that subcommand's own option.
class LinksCommands : public FakeServerTest {
 protected:
  // The server and a token, then "links".
  std::vector<std::string> common() const { return {"--url", server.url(), "--token", "t0k", "links"}; }
};

// Human output goes to standard error. The list table has ID, URL and Slug columns, where non-text
// cells become dashes but an empty slug prints blank. Get and create show labelled lines: ID
// always, as a dash when not text, and other fields only when they are text. The name field is not
// shown.
TEST_F(LinksCommands, EachSubcommandSendsItsRequestAndPrintsTheAnswer) {
  // Pages default to 1 and 25, and zero or negative values pass through unchanged in the equals
  // form. Create sends name, url and slug in that order, adding teamId only when given. Update
  // sends only the fields given, ordered name, url, slug whatever the command-line order, and an
  // empty object when none are. Delete does not parse the reply, so 'not json' passes.
  const std::vector<GroupCase> cases = {
      {.name = "list with the default page",
       .args = {"list"},
       .route = "/api/links?page=1&pageSize=25",
       .reply = R"({"count":3,"data":[{"id":"l1","url":"https://ex.test/a","slug":"promo"},)"
                R"({"id":7,"url":null,"slug":""},"odd"]})",
       .want_err = "Links\n"
                   "  ID  URL                Slug \n"
                   "  --  -----------------  -----\n"
                   "  l1  https://ex.test/a  promo\n"
                   "  -   -                       \n"
                   "  -   -                  -    \n"},
      {.name = "list of a bare array, any page",
       .args = {"list", "--page=0", "--page-size=-2"},
       .route = "/api/links?page=0&pageSize=-2",
       .reply = R"([{"id":"l1","url":"u","slug":"s"}])",
       .want_err = "Links\n  ID  URL  Slug\n  --  ---  ----\n  l1  u    s   \n"},
      {.name = "list with empty data, no pagination line",
       .args = {"list"},
       .route = "/api/links?page=1&pageSize=25",
       .reply = R"({"data":[],"count":0})",
       .want_err = "Links\n  (no results)\n"},
      {.name = "list without a data array shows the answer",
       .args = {"list"},
       .route = "/api/links?page=1&pageSize=25",
       .reply = R"({"data":{"id":"l1"},"count":1})",
       .want_out = "{\n  \"count\": 1,\n  \"data\": {\n    \"id\": \"l1\"\n  }\n}\n",
       .want_err = "Links\n"},
      {.name = "get",
       .args = {"get", "l1"},
       .route = "/api/links/l1?",
       .reply = R"({"id":"l1","url":"https://ex.test/a","slug":"promo","createdAt":"2024-01-02T03:04:05Z","name":"P"})",
       .want_err = "Link\n  ID: l1\n  URL: https://ex.test/a\n  Slug: promo\n  Created: 2024-01-02T03:04:05Z\n"},
      {.name = "get of a link without a target",
       .args = {"get", "l1"},
       .route = "/api/links/l1?",
       .reply = R"({"id":"l1","url":null,"slug":"s","createdAt":5})",
       .want_err = "Link\n  ID: l1\n  Slug: s\n"},
      {.name = "get answered with a text",
       .args = {"get", "l1"},
       .route = "/api/links/l1?",
       .reply = R"("l1")",
       .want_err = "Link\n  ID: -\n"},
      {.name = "create without a team",
       .args = {"create", "--name", "Promo", "--url", "https://ex.test/a?b=1", "--slug", "promo"},
       .method = "POST",
       .route = "/api/links?",
       .reply = R"({"id":"l2","name":"Promo","url":"https://ex.test/a?b=1","slug":"promo"})",
       .want_body = R"({"name":"Promo","url":"https://ex.test/a?b=1","slug":"promo"})",
       .want_err = "Link created\n  ID: l2\n  URL: https://ex.test/a?b=1\n  Slug: promo\n"},
      {.name = "create with a team and empty texts",
       .args = {"create", "--team-id", "t1", "--slug", "", "--url", "", "--name", ""},
       .method = "POST",
       .route = "/api/links?",
       .reply = R"({"id":9,"slug":""})",
       .want_body = R"({"name":"","url":"","slug":"","teamId":"t1"})",
       .want_err = "Link created\n  ID: -\n  Slug: \n"},
      {.name = "update with the id alone",
       .args = {"update", "l1"},
       .method = "POST",
       .route = "/api/links/l1?",
       .reply = R"({"id":"l1","slug":"promo"})",
       .want_body = "{}",
       .want_err = "Link updated\n  ID: l1\n"},
      {.name = "update with a short slug",
       .args = {"update", "l1", "--slug", "abc"},
       .method = "POST",
       .route = "/api/links/l1?",
       .reply = "[]",
       .want_body = R"({"slug":"abc"})",
       .want_err = "Link updated\n  ID: -\n"},
      {.name = "update with everything",
       .args = {"update", "--url", "https://ex.test/b", "l1", "--slug", "promo-b", "--name", "B"},
       .method = "POST",
       .route = "/api/links/l1?",
       .reply = R"({"id":"l1"})",
       .want_body = R"({"name":"B","url":"https://ex.test/b","slug":"promo-b"})",
       .want_err = "Link updated\n  ID: l1\n"},
      {.name = "delete, the answer never read",
       .args = {"delete", "l1"},
       .method = "DELETE",
       .route = "/api/links/l1?",
       .reply = "not json",
       .want_body = "",
       .want_err = "Link l1 deleted\n"},
  };
  // Cases run in order against the one server, so its request log afterwards holds every request
  // the group sent.
  check_cases(server, common(), cases);
  // Every recorded request, POST and DELETE included, must carry the bearer token. describe()
  // identifies the offending request in the failure message.
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.header("Authorization"), "Bearer t0k") << request.describe();
  }
}

// --json works before or after the subcommand. The answer alone is printed on standard output,
// re-indented with sorted keys. Delete, whose 204 reply has no body, prints an object of its own
// built from the id.
TEST_F(LinksCommands, JsonPrintsTheAnswerOrTheDeletionResult) {
  const std::vector<GroupCase> cases = {
      {.name = "list",
       .args = {"list", "--json"},
       .route = "/api/links?page=1&pageSize=25",
       .reply = R"({"data":[{"url":"u","id":"l1"}],"count":1})",
       .want_out = "{\n  \"count\": 1,\n  \"data\": [\n"
                   "    {\n      \"id\": \"l1\",\n      \"url\": \"u\"\n    }\n  ]\n}\n"},
      {.name = "get",
       .args = {"get", "l1", "--json"},
       .route = "/api/links/l1?",
       .reply = R"({"slug":null,"id":7})",
       .want_out = "{\n  \"id\": 7,\n  \"slug\": null\n}\n"},
      {.name = "create",
       .args = {"--json", "create", "--name", "n", "--url", "u", "--slug", "s"},
       .method = "POST",
       .route = "/api/links?",
       .reply = R"({"slug":"s","id":"l2"})",
       .want_body = R"({"name":"n","url":"u","slug":"s"})",
       .want_out = "{\n  \"id\": \"l2\",\n  \"slug\": \"s\"\n}\n"},
      {.name = "update",
       .args = {"update", "l1", "--name", "n", "--json"},
       .method = "POST",
       .route = "/api/links/l1?",
       .reply = "true",
       .want_body = R"({"name":"n"})",
       .want_out = "true\n"},
      {.name = "delete",
       .args = {"delete", "l1", "--json"},
       .method = "DELETE",
       .route = "/api/links/l1?",
       .status = 204,
       .want_out = "{\n  \"deleted\": true,\n  \"id\": \"l1\"\n}\n"},
  };
  check_cases(server, common(), cases);
}

// The --url of create and update is the link's target: it never becomes the server URL,
// and neither the global --url nor VAXTEL_URL ever fills it.
TEST_F(LinksCommands, TheLinksUrlIsItsTargetNeverTheServer) {
  // Server URL and token come from the environment only, so any --url on these command lines can
  // only be the link's target.
  const RunOptions from_env{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_TOKEN", "t0k"}}};
  // With no global --url, a create lacking its own --url is a usage error with exit status 2 even
  // though VAXTEL_URL is set. An update without one sends an empty body.
  check_cases(server, {"links"},
              {{.name = "target given, server from VAXTEL_URL",
                .args = {"create", "--name", "n", "--slug", "s", "--url", "https://target.test/"},
                .method = "POST",
                .route = "/api/links?",
                .reply = R"({"id":"l2"})",
                .want_body = R"({"name":"n","url":"https://target.test/","slug":"s"})",
                .want_err = "Link created\n  ID: l2\n"},
               {.name = "no target with VAXTEL_URL set is a usage error",
                .args = {"create", "--name", "n", "--slug", "s"},
                .want_err = usage_error("the following required arguments were not provided:\n  --url <URL>",
                                        "vaxtel links create [OPTIONS] --name <NAME> --url <URL> --slug <SLUG>"),
                .want_exit = 2},
               {.name = "update without a target sends none",
                .args = {"update", "l1"},
                .method = "POST",
                .route = "/api/links/l1?",
                .reply = "{}",
                .want_body = "{}",
                .want_err = "Link updated\n  ID: -\n"}},
              from_env);
  // Here the global --url sits before the group. A second --url after 'update l1' goes into the
  // body, and without it the body stays empty.
  check_cases(server, {"--url", server.url(), "--token", "t0k", "links"},
              {{.name = "global --url before the group, target after the subcommand",
                .args = {"update", "l1", "--url", "https://target.test/"},
                .method = "POST",
                .route = "/api/links/l1?",
                .reply = "{}",
                .want_body = R"({"url":"https://target.test/"})",
                .want_err = "Link updated\n  ID: -\n"},
               {.name = "global --url fills no target",
                .args = {"update", "l1"},
                .method = "POST",
                .route = "/api/links/l1?",
                .reply = "{}",
                .want_body = "{}",
                .want_err = "Link updated\n  ID: -\n"}});
  // With no server URL configured, a create whose target equals the server's URL still fails with
  // the no-URL report, so the target is not read as the server.
  check_failures(server, {"--token", "t0k", "links"},
                 {{.name = "a target is no server URL",
                   .args = {"create", "--name", "n", "--slug", "s", "--url", server.url()},
                   .want = "No Vaxtel URL configured.\n"
                           "Use --url, set VAXTEL_URL=https://analytics.example.com, "
                           "or run `vaxtel auth login --url <url>`."}});
}

// Each case fails in argument parsing with status 2 and the usage text of its subcommand. No route
// is given, so none of them is meant to reach the server.
TEST_F(LinksCommands, UsageErrorsSendNothing) {
  // Usage line of create, shared by the two create cases below.
  const std::string create = "vaxtel links create [OPTIONS] --name <NAME> --url <URL> --slug <SLUG>";
  // Parsing is strict. A non-numeric page, a missing id or required option, a repeated --url,
  // delete's unknown --yes and a capitalised subcommand name all stop the run. The last one comes
  // with a suggestion of the lowercase name.
  const std::vector<GroupCase> cases = {
      {.name = "page not a number",
       .args = {"list", "--page", "abc"},
       .want_err = usage_error("invalid value 'abc' for '--page <PAGE>': invalid digit found in string",
                               "vaxtel links list [OPTIONS]"),
       .want_exit = 2},
      {.name = "get without an id",
       .args = {"get"},
       .want_err = usage_error("the following required arguments were not provided:\n  <ID>",
                               "vaxtel links get [OPTIONS] <ID>"),
       .want_exit = 2},
      {.name = "create without a slug",
       .args = {"create", "--name", "n", "--url", "u"},
       .want_err = usage_error("the following required arguments were not provided:\n  --slug <SLUG>", create),
       .want_exit = 2},
      {.name = "target given twice",
       .args = {"create", "--name", "n", "--url", "u", "--slug", "s", "--url", "v"},
       .want_err = usage_error("the argument '--url <URL>' cannot be used multiple times", create),
       .want_exit = 2},
      {.name = "no confirmation to give",
       .args = {"delete", "l1", "--yes"},
       .want_err = usage_error("unexpected argument '--yes' found\n\n  tip: to pass '--yes' as a value, use '-- --yes'",
                               "vaxtel links delete [OPTIONS] <ID>"),
       .want_exit = 2},
      {.name = "names matched exactly",
       .args = {"List"},
       .want_err = usage_error("unrecognized subcommand 'List'\n\n  tip: a similar subcommand exists: 'list'",
                               "vaxtel links [OPTIONS] <COMMAND>"),
       .want_exit = 2},
  };
  check_cases(server, common(), cases);
}

// Each failure ends with status 1. 401 and 403 both report 'Not authenticated'. Other statuses
// report the code and its reason phrase, followed by the message field or, for the 500 here, the
// raw body.
TEST_F(LinksCommands, FailuresEndWithTheReportAndStatusOne) {
  // An empty reply to create or update fails while parsing JSON, at column 0. Delete, which
  // succeeded on a non-JSON reply earlier, fails here only because of the status.
  const std::vector<FailureCase> cases = {
      {.name = "list refused",
       .args = {"list"},
       .route = "/api/links?page=1&pageSize=25",
       .status = 401,
       .want = "Not authenticated"},
      {.name = "get of an unknown link",
       .args = {"get", "l9"},
       .route = "/api/links/l9?",
       .status = 404,
       .reply = R"({"message":"Link not found"})",
       .want = "API error (404 Not Found): Link not found"},
      {.name = "create refused",
       .args = {"create", "--name", "n", "--url", "u", "--slug", "s"},
       .method = "POST",
       .route = "/api/links?",
       .status = 403,
       .want = "Not authenticated"},
      {.name = "create with an empty body",
       .args = {"create", "--name", "n", "--url", "u", "--slug", "s"},
       .method = "POST",
       .route = "/api/links?",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "update with an empty body",
       .args = {"update", "l1"},
       .method = "POST",
       .route = "/api/links/l1?",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "delete refused",
       .args = {"delete", "l1"},
       .method = "DELETE",
       .route = "/api/links/l1?",
       .status = 401,
       .want = "Not authenticated"},
      {.name = "delete with a server error",
       .args = {"delete", "l1"},
       .method = "DELETE",
       .route = "/api/links/l1?",
       .status = 500,
       .reply = "db down",
       .want = "API error (500 Internal Server Error): db down"},
  };
  check_failures(server, common(), cases);
}

// An id containing '/', '?' and '%' is encoded whole into one path segment as %2F, %3F and %25, so
// it cannot add a path level, start a query or be read as an escape. The deletion message still
// shows the id as typed.
TEST_F(LinksCommands, IdsGoIntoPathsAsOneEncodedSegment) {
  const std::vector<GroupCase> cases = {
      {.name = "get",
       .args = {"get", "a/b?c%d"},
       .route = "/api/links/a%2Fb%3Fc%25d?",
       .reply = R"({"id":"x"})",
       .want_err = "Link\n  ID: x\n"},
      {.name = "update",
       .args = {"update", "a/b?c%d"},
       .method = "POST",
       .route = "/api/links/a%2Fb%3Fc%25d?",
       .reply = "{}",
       .want_body = "{}",
       .want_err = "Link updated\n  ID: -\n"},
      {.name = "delete",
       .args = {"delete", "a/b?c%d"},
       .method = "DELETE",
       .route = "/api/links/a%2Fb%3Fc%25d?",
       .want_err = "Link a/b?c%d deleted\n"},
  };
  check_cases(server, common(), cases);
}

}  // namespace
}  // namespace vaxtel::test

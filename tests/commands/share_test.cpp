// The share subcommands in-process against the loopback server: each request (method, path,
// exact query, body), the links' public addresses, what is printed in human and JSON form,
// the public lookup without a credential, the refusals that send nothing, and ids encoded
// or refused.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/error.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

// The whole report expected, word for word, when list or create finds no website id in the flag,
// the environment or the config file. The refusals test compares it against both subcommands run
// with no_website().
const std::string k_no_website =
    "No website ID.\n"
    "Use -w/--website <id>, set VAXTEL_WEBSITE=<uuid>, or set default_website_id in ~/.config/vaxtel/config.toml.";

// Fixture over FakeServerTest, whose `server` is the loopback server each run talks to. Its
// helpers build the argument prefixes that check_cases and check_failures put before each case's
// own arguments, so a case lists only what follows "share".
class ShareCommands : public FakeServerTest {
 protected:
  // The server, a token and the website w1, then "share".
  std::vector<std::string> common() const { return {"--url", server.url(), "--token", "t0k", "-w", "w1", "share"}; }
  // The same without a website anywhere.
  std::vector<std::string> no_website() const { return {"--url", server.url(), "--token", "t0k", "share"}; }
  // The public address of `slug` as typed (already encoded).
  std::string share_url(const std::string& slug) const { return server.url() + "/share/" + slug; }
};

// Human output is compared through want_err, so these field lines are written to standard error,
// while --json output is compared through want_out in the next test.
TEST_F(ShareCommands, EachSubcommandSendsItsRequestAndPrintsFieldLines) {
  // Four entries of mixed shape, one per rendering rule. The first is all strings, and its slug
  // "a/b c" is encoded as a%2Fb%20c in its URL. The second has a numeric id printed as 7 beside a
  // null name and slug, each shown as a dash, so its URL ends in /share/-. The bare string "odd"
  // still gets a block of three dashes. The last has a numeric slug 12 that is printed into the
  // URL, while its stale publicUrl "old" is not shown. The count member is not printed.
  const std::string links =
      R"({"count":4,"data":[{"id":"s1","name":"Acme","slug":"a/b c"},{"id":7,"name":null,"slug":null},"odd",)"
      R"({"name":"n","slug":12,"publicUrl":"old"}]})";
  // A route is the path plus the exact query after "?". list sends page=1&pageSize=25 by default,
  // and --page-size=-1 passes through as typed; a count of 40 adds no pagination line. Only an
  // object's data array is read, so a top-level array (even of link objects) or a data object
  // gives the empty-list line. create sends only the name, JSON-escaped, and encodes the slug
  // "k?9" as k%3F9; a null answer prints dashes. get prints only Website ID and Token, skipping a
  // null or missing one.
  const std::vector<GroupCase> cases = {
      {.name = "list with the default page",
       .args = {"list"},
       .route = "/api/websites/w1/shares?page=1&pageSize=25",
       .reply = links,
       .want_err = "Share Links\n"
                   "\n  Name: Acme\n  URL: " +
                   share_url("a%2Fb%20c") +
                   "\n  ID: s1\n"
                   "\n  Name: -\n  URL: " +
                   share_url("-") +
                   "\n  ID: 7\n"
                   "\n  Name: -\n  URL: " +
                   share_url("-") +
                   "\n  ID: -\n"
                   "\n  Name: n\n  URL: " +
                   share_url("12") + "\n  ID: -\n"},
      {.name = "list of a page, no pagination line",
       .args = {"list", "--page", "3", "--page-size=-1"},
       .route = "/api/websites/w1/shares?page=3&pageSize=-1",
       .reply = R"({"data":[],"count":40})",
       .want_err = "Share Links\n  (no share links)\n"},
      {.name = "a bare array holds no share links",
       .args = {"list"},
       .route = "/api/websites/w1/shares?page=1&pageSize=25",
       .reply = R"([{"id":"s1","name":"Acme","slug":"x"}])",
       .want_err = "Share Links\n  (no share links)\n"},
      {.name = "data that is not an array holds none",
       .args = {"list"},
       .route = "/api/websites/w1/shares?page=1&pageSize=25",
       .reply = R"({"data":{"id":"s1"}})",
       .want_err = "Share Links\n  (no share links)\n"},
      {.name = "create",
       .args = {"create", "--name", "Acme \"client\""},
       .method = "POST",
       .route = "/api/websites/w1/shares?",
       .reply = R"({"id":"s2","name":"Acme \"client\"","slug":"k?9","websiteId":"w1"})",
       .want_body = R"({"name":"Acme \"client\""})",
       .want_err = "Share link created\n  Name: Acme \"client\"\n  URL: " + share_url("k%3F9") + "\n  ID: s2\n"},
      {.name = "create answered with null",
       .args = {"create", "--name", ""},
       .method = "POST",
       .route = "/api/websites/w1/shares?",
       .reply = "null",
       .want_body = R"({"name":""})",
       .want_err = "Share link created\n  Name: -\n  URL: " + share_url("-") + "\n  ID: -\n"},
      {.name = "get",
       .args = {"get", "slug-1"},
       .route = "/api/share/slug-1?",
       .reply = R"({"websiteId":"w9","token":"tk","extra":1})",
       .want_err = "Share\n  Website ID: w9\n  Token: tk\n"},
      {.name = "get without a website id",
       .args = {"get", "slug-1"},
       .route = "/api/share/slug-1?",
       .reply = R"({"websiteId":null,"token":"tk"})",
       .want_err = "Share\n  Token: tk\n"},
      {.name = "get with neither",
       .args = {"get", "s"},
       .route = "/api/share/s?",
       .reply = "{}",
       .want_err = "Share\n"},
      {.name = "delete",
       .args = {"delete", "--yes", "s1"},
       .method = "DELETE",
       .route = "/api/share/id/s1?",
       .status = 204,
       .want_body = "",
       .want_err = "Share link s1 revoked\n"},
  };
  // check_cases puts common() ahead of each case's arguments, so every run here names the token
  // t0k and the website w1. The requests they send are then read back from server.requests() for
  // the header check below.
  check_cases(server, common(), cases);
  // Only the public lookup goes without the credential.
  for (const auto& request : server.requests()) {
    // The delete path /api/share/id/ shares the lookup's prefix, so it is excluded explicitly. Of
    // the routes above only get matches, and it alone must arrive with no Authorization header,
    // while list, create and delete carry Bearer t0k.
    const bool lookup = request.path.starts_with("/api/share/") && !request.path.starts_with("/api/share/id/");
    EXPECT_EQ(request.header("Authorization"), lookup ? std::nullopt : std::optional<std::string>("Bearer t0k"))
        << request.describe();
  }
}

// Where the human form shows a dash, the JSON form prints what the server sent and adds a
// publicUrl member built the same way as the URL line.
TEST_F(ShareCommands, JsonAddsPublicAddressesAndPrintsTheAnswer) {
  // In list the data array is printed alone, with members in sorted order. publicUrl is added, or
  // replaces "old", only where slug is a string: the numeric slug 12 gets none, although the human
  // form puts it in the address, and the null slug keeps "kept". create differs: an object without
  // a slug still gets /share/-, and a non-object answer is printed unchanged. get prints websiteId
  // then token, in that order, null when absent, and drops other members. delete ignores the reply
  // and prints deleted and id.
  const std::vector<GroupCase> cases = {
      {.name = "list: the data array, addresses added or replaced where the slug is a string",
       .args = {"list", "--json"},
       .route = "/api/websites/w1/shares?page=1&pageSize=25",
       .reply = R"({"count":4,"data":[{"slug":"a/b","id":"s1"},{"slug":12},"odd",{"slug":"c","publicUrl":"old"},)"
                R"({"slug":null,"publicUrl":"kept"}]})",
       .want_out = "[\n"
                   "  {\n    \"id\": \"s1\",\n"
                   "    \"publicUrl\": \"" +
                   share_url("a%2Fb") +
                   "\",\n    \"slug\": \"a/b\"\n  },\n"
                   "  {\n    \"slug\": 12\n  },\n"
                   "  \"odd\",\n"
                   "  {\n    \"publicUrl\": \"" +
                   share_url("c") +
                   "\",\n    \"slug\": \"c\"\n  },\n"
                   "  {\n    \"publicUrl\": \"kept\",\n    \"slug\": null\n  }\n"
                   "]\n"},
      {.name = "list without share links",
       .args = {"list", "--json"},
       .route = "/api/websites/w1/shares?page=1&pageSize=25",
       .reply = R"([{"slug":"x"}])",
       .want_out = "[]\n"},
      {.name = "create: the answer with its address",
       .args = {"create", "--name", "A", "--json"},
       .method = "POST",
       .route = "/api/websites/w1/shares?",
       .reply = R"({"slug":"k1","name":"A","id":"s2"})",
       .want_body = R"({"name":"A"})",
       .want_out = "{\n  \"id\": \"s2\",\n  \"name\": \"A\",\n  \"publicUrl\": \"" + share_url("k1") +
                   "\",\n  \"slug\": \"k1\"\n}\n"},
      {.name = "create without a slug still gets an address",
       .args = {"create", "--name", "A", "--json"},
       .method = "POST",
       .route = "/api/websites/w1/shares?",
       .reply = R"({"id":"s3"})",
       .want_body = R"({"name":"A"})",
       .want_out = "{\n  \"id\": \"s3\",\n  \"publicUrl\": \"" + share_url("-") + "\"\n}\n"},
      {.name = "create answered with something else",
       .args = {"create", "--name", "A", "--json"},
       .method = "POST",
       .route = "/api/websites/w1/shares?",
       .reply = R"(["s4"])",
       .want_body = R"({"name":"A"})",
       .want_out = "[\n  \"s4\"\n]\n"},
      {.name = "get: both members in order, null when absent",
       .args = {"get", "s", "--json"},
       .route = "/api/share/s?",
       .reply = R"({"token":"tk","id":"x"})",
       .want_out = "{\n  \"websiteId\": null,\n  \"token\": \"tk\"\n}\n"},
      {.name = "delete",
       .args = {"delete", "s1", "--yes", "--json"},
       .method = "DELETE",
       .route = "/api/share/id/s1?",
       .reply = R"({"ignored":true})",
       .want_out = "{\n  \"deleted\": true,\n  \"id\": \"s1\"\n}\n"},
  };
  check_cases(server, common(), cases);
}

// Only an object's "data" array holds share links; any other answer is an empty list in
// both modes.
TEST_F(ShareCommands, ListsNoLinksFromAnAnswerWithoutADataArray) {
  // The route every reply below is requested on; only the reply changes from case to case.
  const std::string route = "/api/websites/w1/shares?page=1&pageSize=25";
  std::vector<GroupCase> cases;
  // Each literal is copied into a std::string so the JSON case's name can be built with +. The
  // eight replies cover an empty data array, a missing one, data as an object or null, a top-level
  // array (empty or not), null, and a bare string.
  for (const std::string reply : {R"({"data":[]})", R"({"count":1})", R"({"data":{"slug":"x"}})", R"({"data":null})",
                                  R"([{"slug":"x"}])", "[]", "null", R"("x")"}) {
    cases.push_back({.name = reply,
                     .args = {"list"},
                     .route = route,
                     .reply = reply,
                     .want_err = "Share Links\n  (no share links)\n"});
    // Each reply is checked twice: the human form ends in the empty-list line, and the --json form
    // prints an empty array.
    cases.push_back(
        {.name = reply + ", json", .args = {"list", "--json"}, .route = route, .reply = reply, .want_out = "[]\n"});
  }
  check_cases(server, common(), cases);
}

// A slug of dots would be resolved away in the address, which would then lead out of
// /share/: its dots are escaped. An empty slug has no other form.
TEST_F(ShareCommands, PublicAddressesOfDotSlugsStayInTheSharePath) {
  // "." and ".." become %2E and %2E%2E, so a URL resolver cannot treat them as the current or
  // parent segment. "..." is no such segment and stays as it is, and an empty slug leaves the
  // address ending in /share/. The same escaping shows in list and create, human and JSON, while
  // the JSON slug member keeps the raw dots.
  const std::vector<GroupCase> cases = {
      {.name = "list",
       .args = {"list"},
       .route = "/api/websites/w1/shares?page=1&pageSize=25",
       .reply = R"({"data":[{"id":"s1","name":"Up","slug":".."},{"id":"s2","name":"Here","slug":"."},)"
                R"({"id":"s3","name":"Empty","slug":""},{"id":"s4","name":"Three","slug":"..."}]})",
       .want_err = "Share Links\n"
                   "\n  Name: Up\n  URL: " +
                   share_url("%2E%2E") +
                   "\n  ID: s1\n"
                   "\n  Name: Here\n  URL: " +
                   share_url("%2E") +
                   "\n  ID: s2\n"
                   "\n  Name: Empty\n  URL: " +
                   share_url("") +
                   "\n  ID: s3\n"
                   "\n  Name: Three\n  URL: " +
                   share_url("...") + "\n  ID: s4\n"},
      {.name = "list, json",
       .args = {"list", "--json"},
       .route = "/api/websites/w1/shares?page=1&pageSize=25",
       .reply = R"({"data":[{"slug":".."},{"slug":"."}]})",
       .want_out = "[\n"
                   "  {\n    \"publicUrl\": \"" +
                   share_url("%2E%2E") +
                   "\",\n    \"slug\": \"..\"\n  },\n"
                   "  {\n    \"publicUrl\": \"" +
                   share_url("%2E") +
                   "\",\n    \"slug\": \".\"\n  }\n"
                   "]\n"},
      {.name = "create",
       .args = {"create", "--name", "Up"},
       .method = "POST",
       .route = "/api/websites/w1/shares?",
       .reply = R"({"id":"s1","name":"Up","slug":".."})",
       .want_body = R"({"name":"Up"})",
       .want_err = "Share link created\n  Name: Up\n  URL: " + share_url("%2E%2E") + "\n  ID: s1\n"},
      {.name = "create, json",
       .args = {"create", "--name", "Up", "--json"},
       .method = "POST",
       .route = "/api/websites/w1/shares?",
       .reply = R"({"slug":".."})",
       .want_body = R"({"name":"Up"})",
       .want_out = "{\n  \"publicUrl\": \"" + share_url("%2E%2E") + "\",\n  \"slug\": \"..\"\n}\n"},
  };
  check_cases(server, common(), cases);
}

// The base URL is given with a trailing slash. share_url appends /share/ to the unslashed
// server.url(), so equality proves that the doubled slash is not produced.
TEST_F(ShareCommands, PublicAddressesHaveOneSlashAfterABaseUrlEndingInOne) {
  // Registers the one route this run needs, answering 200 with just a slug.
  server.on("POST", "/api/websites/w1/shares?").reply(200, R"({"slug":"k1"})");
  const RunResult r = run_in_process(
      {"--url", server.url() + "/", "--token", "t", "-w", "w1", "share", "create", "--name", "A", "--json"});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_EQ(r.out, "{\n  \"publicUrl\": \"" + share_url("k1") + "\",\n  \"slug\": \"k1\"\n}\n");
}

// The lookup is public: the credential the run resolves stays home, yet one must be found.
TEST_F(ShareCommands, GetSendsNoCredentialButNeedsOne) {
  // times(2) because the same lookup is run once for each credential form below.
  server.on("GET", "/api/share/s?").reply(200, R"({"token":"tk"})").times(2);
  // Both the bearer token and the API key must be resolved, yet neither is put on the request.
  for (const auto& credential : std::vector<std::vector<std::string>>{{"--token", "t0k"}, {"--api-key", "k3y"}}) {
    std::vector<std::string> args = {"--url", server.url()};
    args.insert(args.end(), credential.begin(), credential.end());
    args.insert(args.end(), {"share", "get", "s"});
    const RunResult r = run_in_process(args);
    EXPECT_EQ(r.exit_code, 0) << r;
  }
  // Every recorded request is checked for both credential headers: the bearer header and the key
  // header that the stats tests expect with --api-key.
  for (const auto& request : server.requests()) {
    SCOPED_TRACE(request.describe());
    EXPECT_FALSE(request.has_header("Authorization"));
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
  }
  // Counting requests before the run without a credential lets the last check prove that the
  // refusal came before anything was sent.
  const std::size_t sent = server.requests().size();
  const RunResult without = run_in_process({"--url", server.url(), "share", "get", "s"});
  EXPECT_EQ(without.exit_code, 1) << without;
  // Only the opening of the not-authenticated report is pinned, so the advice that follows it is
  // not compared here.
  EXPECT_TRUE(without.err.starts_with("Not authenticated.\n\nFor agents / scripts (preferred):\n")) << without.err;
  EXPECT_EQ(server.requests().size(), sent);
}

// The lookup and delete paths carry no website id, so running with no_website() must not fail the
// way list and create do.
TEST_F(ShareCommands, GetAndDeleteRunWithoutAWebsite) {
  const std::vector<GroupCase> cases = {
      {.name = "get",
       .args = {"get", "s"},
       .route = "/api/share/s?",
       .reply = R"({"token":"tk"})",
       .want_err = "Share\n  Token: tk\n"},
      {.name = "delete",
       .args = {"delete", "s1", "--yes"},
       .method = "DELETE",
       .route = "/api/share/id/s1?",
       .want_err = "Share link s1 revoked\n"},
  };
  check_cases(server, no_website(), cases);
}

// Each case expects exit status 1 and the given report. A 403 is reported as Not authenticated,
// just like a 401. An empty body and a doubled token member fail in parsing, and the report names
// the position. A 404 carries the server's message into the API error line. The --yes refusal has
// no route at all.
TEST_F(ShareCommands, RefusalsAndFailuresEndWithTheReportAndStatusOne) {
  const std::vector<FailureCase> cases = {
      {.name = "delete without --yes",
       .args = {"delete", "s1"},
       .want = "Use --yes to confirm revoking this share link."},
      {.name = "list refused",
       .args = {"list"},
       .route = "/api/websites/w1/shares?page=1&pageSize=25",
       .status = 403,
       .want = "Not authenticated"},
      {.name = "get refused",
       .args = {"get", "s"},
       .route = "/api/share/s?",
       .status = 401,
       .reply = R"({"message":"no"})",
       .want = "Not authenticated"},
      {.name = "get with an empty body",
       .args = {"get", "s"},
       .route = "/api/share/s?",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "get with a doubled member",
       .args = {"get", "s"},
       .route = "/api/share/s?",
       .reply = R"({"token":"a","token":"b"})",
       .want = "duplicate field `token` at line 1 column 20"},
      {.name = "create with an empty body",
       .args = {"create", "--name", "A"},
       .method = "POST",
       .route = "/api/websites/w1/shares?",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "delete of an unknown link",
       .args = {"delete", "s9", "--yes"},
       .method = "DELETE",
       .route = "/api/share/id/s9?",
       .status = 404,
       .reply = R"({"message":"Share not found"})",
       .want = "API error (404 Not Found): Share not found"},
  };
  check_failures(server, common(), cases);
  // Same server and token but no website anywhere: list and create need one for their path.
  check_failures(server, no_website(),
                 {{.name = "list without a website", .args = {"list"}, .want = k_no_website},
                  {.name = "create without a website", .args = {"create", "--name", "A"}, .want = k_no_website}});
  // A missing credential is reported before a missing website id.
  check_failures(server, {"--url", server.url(), "share"},
                 {{.name = "list without either",
                   .args = {"list"},
                   .want = cli::cli_error_to_string(cli::CliError::not_authenticated())}});
}

// "/", "?" and "%" become %2F, %3F and %25, so "a/b?c%d" stays one path segment and cannot start a
// query. The delete confirmation echoes the id as typed.
TEST_F(ShareCommands, IdsAndWebsitesGoIntoPathsAsOneEncodedSegment) {
  const std::vector<GroupCase> cases = {
      {.name = "slug",
       .args = {"get", "a/b?c%d"},
       .route = "/api/share/a%2Fb%3Fc%25d?",
       .reply = "{}",
       .want_err = "Share\n"},
      {.name = "id",
       .args = {"delete", "a/b?c%d", "--yes"},
       .method = "DELETE",
       .route = "/api/share/id/a%2Fb%3Fc%25d?",
       .want_err = "Share link a/b?c%d revoked\n"},
  };
  check_cases(server, common(), cases);
  // The website id from the environment, as typed.
  const std::vector<std::string> without_flag = {"--url", server.url(), "--token", "t", "share"};
  // With no -w, the website comes from VAXTEL_WEBSITE in RunOptions' environment, and "w/1?%" is
  // encoded the same way, to w%2F1%3F%25.
  check_cases(server, without_flag,
              {{.name = "website",
                .args = {"list"},
                .route = "/api/websites/w%2F1%3F%25/shares?page=1&pageSize=25",
                .reply = R"({"data":[]})",
                .want_err = "Share Links\n  (no share links)\n"}},
              RunOptions{.env = {{"VAXTEL_WEBSITE", "w/1?%"}}});
}

}  // namespace
}  // namespace vaxtel::test

// The me command run in-process against the loopback server: each subcommand's request
// (method, path, query, credential, body), what it prints in human and JSON form (field
// lines, list tables with their page line, cells escaped), and its failures.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

// Fixture over the loopback server; each test reads back the requests that the in-process runs
// sent to it.
class MeCommands : public FakeServerTest {
 protected:
  // Credentials come from the environment rather than flags, so each case's args start at the
  // command itself, and the key k3y is the one the header check expects.
  Env env() const { return {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}; }
};

// Human-form text is expected on stderr and JSON form on stdout, as each case's want_err and
// want_out show; the stream a case does not print to is expected empty.
TEST_F(MeCommands, EachSubcommandSendsItsRequestAndPrintsTheAnswer) {
  // Every request carries the key; only one with a body says it is JSON.
  const auto sent = [](std::string name, std::vector<std::string> args, std::string method, std::string route,
                       std::string want_body, std::string reply, std::string want_out, std::string want_err) {
    // With no body expected the Content-Type entry is nullopt, so a GET must not claim JSON; a
    // request with a body must say application/json.
    const std::optional<std::string> content_type =
        want_body.empty() ? std::nullopt : std::optional<std::string>("application/json");
    return GroupCase{.name = std::move(name),
                     .args = std::move(args),
                     .method = std::move(method),
                     .route = std::move(route),
                     .reply = std::move(reply),
                     .want_body = std::move(want_body),
                     .want_out = std::move(want_out),
                     .want_err = std::move(want_err),
                     .want_headers = {{"x-vaxtel-api-key", "k3y"}, {"Content-Type", content_type}}};
  };
  // The profile holds a null createdAt: the human form drops it and lists the other members sorted
  // by name, while the JSON form keeps it, also sorting keys and indenting by two spaces.
  const std::string profile =
      R"({"username":"ada","id":"u1","role":"admin","isAdmin":true,"createdAt":null,"teams":["t"]})";
  // A count of 27 against two rows in data: the page line comes from count, page and pageSize, not
  // from how many rows arrived.
  const std::string websites =
      R"({"data":[{"id":"w1","name":"Blog","domain":"blog.test"},{"id":"w2","name":"Shop","domain":null}],"count":27})";
  // Page line worked through: first = (page-1)*pageSize+1, last = min(page*pageSize, count), pages
  // = count/pageSize rounded up; page 2 of size 10 with 27 gives 11-20 of 3 pages, and 0 results
  // give 1-0 of 0 with 0 pages. The query goes last, spaces as plus. A count of 1.0 or one past 64
  // bits drops the page line; missing or non-array data falls back to field lines; a non-text cell
  // or non-object row shows -; escaped text sets the column width, so a\x1b[2Jb makes Name nine
  // wide.
  const std::vector<GroupCase> cases = {
      sent("bare me is the profile", {"me"}, "GET", "/api/me?", "", profile, "",
           "Profile\n  id: u1\n  isAdmin: true\n  role: admin\n  teams: [\"t\"]\n  username: ada\n"),
      sent("profile", {"me", "profile"}, "GET", "/api/me?", "", profile, "",
           "Profile\n  id: u1\n  isAdmin: true\n  role: admin\n  teams: [\"t\"]\n  username: ada\n"),
      sent("profile, json", {"me", "profile", "--json"}, "GET", "/api/me?", "", profile,
           "{\n  \"createdAt\": null,\n  \"id\": \"u1\",\n  \"isAdmin\": true,\n  \"role\": \"admin\",\n"
           "  \"teams\": [\n    \"t\"\n  ],\n  \"username\": \"ada\"\n}\n",
           ""),
      sent("password", {"me", "password", "--current", "old pw", "--new", "n3w"}, "POST", "/api/me/password?",
           R"({"currentPassword":"old pw","newPassword":"n3w"})", "{}", "", "Password changed successfully.\n"),
      sent("password, json", {"--json", "me", "password", "--current", "a", "--new", "b"}, "POST", "/api/me/password?",
           R"({"currentPassword":"a","newPassword":"b"})", R"({"ok":true})", "{\n  \"ok\": true\n}\n", ""),
      sent("websites, defaults", {"me", "websites"}, "GET", "/api/me/websites?page=1&pageSize=25", "", websites, "",
           "My Websites\n"
           "  ID  Name  Domain   \n"
           "  --  ----  ---------\n"
           "  w1  Blog  blog.test\n"
           "  w2  Shop  -        \n"
           "  Showing 1-25 of 27 (page 1 of 2)\n"),
      sent("websites, query last", {"me", "websites", "-q", "shop", "--page", "2", "--page-size", "10"}, "GET",
           "/api/me/websites?page=2&pageSize=10&query=shop", "", websites, "",
           "My Websites\n"
           "  ID  Name  Domain   \n"
           "  --  ----  ---------\n"
           "  w1  Blog  blog.test\n"
           "  w2  Shop  -        \n"
           "  Showing 11-20 of 27 (page 2 of 3)\n"),
      sent("teams, json", {"me", "teams", "--json"}, "GET", "/api/me/teams?page=1&pageSize=25", "",
           R"({"data":[{"name":"Core","id":"t1"}],"count":1})",
           "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"id\": \"t1\",\n      \"name\": \"Core\"\n    }\n  ]\n}\n",
           ""),
      sent("teams, empty", {"me", "teams", "--query", "x y"}, "GET", "/api/me/teams?page=1&pageSize=25&query=x+y", "",
           R"({"data":[],"count":0})", "", "My Teams\n  (no results)\n  Showing 1-0 of 0 (page 1 of 0)\n"),
      sent("websites, cells that are not text", {"me", "websites"}, "GET", "/api/me/websites?page=1&pageSize=25", "",
           R"({"data":[{"id":"w1","name":"Blog","domain":"blog.test"},{"id":7,"name":"Shop","domain":null},)"
           R"({"name":"Docs"},"odd"],"count":4})",
           "",
           "My Websites\n"
           "  ID  Name  Domain   \n"
           "  --  ----  ---------\n"
           "  w1  Blog  blog.test\n"
           "  -   Shop  -        \n"
           "  -   Docs  -        \n"
           "  -   -     -        \n"
           "  Showing 1-4 of 4 (page 1 of 1)\n"),
      sent("teams, count not an integer: no page line", {"me", "teams"}, "GET", "/api/me/teams?page=1&pageSize=25", "",
           R"({"data":[{"id":"t1","name":"Core","domain":"x"}],"count":1.0})", "",
           "My Teams\n  ID  Name\n  --  ----\n  t1  Core\n"),
      sent("count beyond 64 bits: no page line", {"me", "teams"}, "GET", "/api/me/teams?page=1&pageSize=25", "",
           R"({"data":[],"count":18446744073709551615})", "", "My Teams\n  (no results)\n"),
      sent("no data member: fields, no page", {"me", "teams"}, "GET", "/api/me/teams?page=1&pageSize=25", "",
           R"({"count":2,"teams":[1]})", "", "My Teams\n  count: 2\n  teams: [1]\n"),
      sent("data not an array: fields", {"me", "websites"}, "GET", "/api/me/websites?page=1&pageSize=25", "",
           R"({"data":{"id":"w"}})", "", "My Websites\n  data: {\"id\":\"w\"}\n"),
      sent("cells escaped", {"me", "teams"}, "GET", "/api/me/teams?page=1&pageSize=25", "",
           R"({"data":[{"id":"t\n1","name":"a\u001b[2Jb"}]})", "",
           "My Teams\n  ID    Name     \n  ----  ---------\n  t\\n1  a\\x1b[2Jb\n"),
  };
  // No common args are prepended; every case runs with the environment from env().
  check_cases(server, {}, cases, RunOptions{.env = env()});
}

// Each case names the one message expected; the three usage cases set no route, and their names
// say nothing is sent.
TEST_F(MeCommands, FailuresAreReportedOnce) {
  // --current is checked before --new, so with both missing the --current message wins. 401 and
  // 403 give the same Not authenticated text whatever the body; other statuses quote the status
  // line and the server's message; an empty 200 body on a list fails in JSON parsing.
  const std::vector<FailureCase> cases = {
      {.name = "password without either sends nothing", .args = {"me", "password"}, .want = "--current is required"},
      {.name = "password without --current sends nothing",
       .args = {"me", "password", "--new", "x"},
       .want = "--current is required"},
      {.name = "password without --new sends nothing",
       .args = {"me", "password", "--current", "x"},
       .want = "--new is required"},
      {.name = "refused",
       .args = {"me"},
       .route = "/api/me?",
       .status = 401,
       .reply = R"({"message":"expired"})",
       .want = "Not authenticated"},
      {.name = "forbidden", .args = {"me", "profile"}, .route = "/api/me?", .status = 403, .want = "Not authenticated"},
      {.name = "server message",
       .args = {"me"},
       .route = "/api/me?",
       .status = 500,
       .reply = R"({"message":"db down"})",
       .want = "API error (500 Internal Server Error): db down"},
      {.name = "empty answer to a list",
       .args = {"me", "teams"},
       .route = "/api/me/teams?page=1&pageSize=25",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "password refused",
       .args = {"me", "password", "--current", "a", "--new", "b"},
       .method = "POST",
       .route = "/api/me/password?",
       .status = 400,
       .reply = R"({"message":"too short"})",
       .want = "API error (400 Bad Request): too short"},
  };
  // As in the first test, the command gets its URL and key only from the environment.
  check_failures(server, {}, cases, RunOptions{.env = env()});
}

// An empty credential still is one: it is sent empty rather than falling through.
TEST_F(MeCommands, EmptyCredentialsAreSentEmpty) {
  // Two routes on one path told apart by headers: one matches an empty API key, the other an
  // Authorization of Bearer with an empty token.
  server.on("GET", "/api/me").with_header("x-vaxtel-api-key", "").reply(200, "{}");
  server.on("GET", "/api/me").with_header("Authorization", "Bearer").reply(200, "{}");
  TestHome home;
  // The stored key is empty but present beside a non-empty token; the run must still use the key
  // and not fall back to the token.
  write_file(home.config_home() / "vaxtel" / "config.toml", "api_key = \"\"\ntoken = \"t\"\n");
  // Only --url is passed, so the credential comes from the config file under the test home.
  const RunResult stored_key = run_in_process({"--url", server.url(), "me"}, RunOptions{.home = &home});
  EXPECT_EQ(stored_key.exit_code, 0) << stored_key;
  // No home is given here; the empty VAXTEL_TOKEN must still be sent, as Bearer with nothing after
  // it.
  const RunResult empty_token =
      run_in_process({"--url", server.url(), "me"}, RunOptions{.env = {{"VAXTEL_TOKEN", ""}}});
  EXPECT_EQ(empty_token.exit_code, 0) << empty_token;
  const auto requests = server.requests();
  // One request per run, in run order, so index 0 is the stored-key run and index 1 the token run.
  ASSERT_EQ(requests.size(), 2u);
  // Each run sent only the one kind of credential header it was given.
  EXPECT_FALSE(requests[0].has_header("Authorization"));
  EXPECT_FALSE(requests[1].has_header("x-vaxtel-api-key"));
}

}  // namespace
}  // namespace vaxtel::test

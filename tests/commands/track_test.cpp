// The track command run in-process against the loopback server: the exact body bytes, no
// credential on the wire, which --url and -w mean what, the printed answer and failures in
// both modes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

// A fixture with no members of its own: each test gets the loopback server from FakeServerTest as
// `server`.
class TrackCommands : public FakeServerTest {};

// Every case expects a POST to /api/send with an empty query. It also expects a JSON content type
// and no Authorization or x-vaxtel-api-key header, though the environment holds VAXTEL_API_KEY or
// VAXTEL_TOKEN.
TEST_F(TrackCommands, SendsTheExactBodyWithoutCredential) {
  // A credential is configured for each run, and must still not be sent.
  const auto sent = [](std::string name, std::vector<std::string> args, Env env, std::string want_body) {
    // The same answer {"sessionId":"s1"} serves every case, so each run prints the same three
    // lines on standard error. Only the arguments, the environment and the expected body differ.
    return GroupCase{.name = std::move(name),
                     .args = std::move(args),
                     .method = "POST",
                     .route = "/api/send?",
                     .reply = R"({"sessionId":"s1"})",
                     .want_body = std::move(want_body),
                     .want_err = "Event sent\nResponse\n  Session ID: s1\n",
                     .want_headers = {{"Content-Type", "application/json"},
                                      {"Authorization", std::nullopt},
                                      {"x-vaxtel-api-key", std::nullopt}},
                     .env = std::move(env)};
  };
  // Body members always come in the order website, hostname, url, name, data, whatever order the
  // options were given in. For example, --data {"z": [1, 2], "a": {"y": null, "b": "x"}} is sent
  // as {"a":{"b":"x","y":null},"z":[1,2]}, sorted and without spaces. A -w after "track" overrides
  // a -w before it, and a member whose option is absent is left out rather than sent as null.
  const std::vector<GroupCase> cases = {
      sent("name and website only", {"track", "signup", "-w", "w1"}, {{"VAXTEL_API_KEY", "k3y"}},
           R"({"type":"event","payload":{"website":"w1","name":"signup"}})"),
      sent("own --url is the page, global stays the server; own -w wins",
           {"-w", "global", "track", "buy", "--url", "/pricing?plan=pro", "-w", "own", "--hostname", "Shop.Test",
            "--data", R"({"z": [1, 2], "a": {"y": null, "b": "x"}})"},
           {{"VAXTEL_TOKEN", "t0k"}},
           R"({"type":"event","payload":{"website":"own","hostname":"Shop.Test","url":"/pricing?plan=pro",)"
           R"("name":"buy","data":{"a":{"b":"x","y":null},"z":[1,2]}}})"),
      sent("global -w alone", {"-w", "global", "track", "e", "--data", "42"}, {{"VAXTEL_API_KEY", "k3y"}},
           R"({"type":"event","payload":{"website":"global","name":"e","data":42}})"),
      sent("VAXTEL_URL is no page URL", {"track", "e"}, {{"VAXTEL_API_KEY", "k3y"}, {"VAXTEL_WEBSITE", "w9"}},
           R"({"type":"event","payload":{"website":"w9","name":"e"}})"),
      sent("every option, data written compact and sorted",
           {"track", "buy", "-w", "w 2", "--url", "not a url/\xC3\xA4", "--data",
            R"( {"b": 1, "a": {"d": [1, 2.5], "c": null}} )", "--hostname", "EXAMPLE.com."},
           {{"VAXTEL_TOKEN", "t0k"}},
           "{\"type\":\"event\",\"payload\":{\"website\":\"w 2\",\"hostname\":\"EXAMPLE.com.\",\"url\":\"not a "
           "url/\xC3\xA4\",\"name\":\"buy\",\"data\":{\"a\":{\"c\":null,\"d\":[1,2.5]},\"b\":1}}}"),
      sent("text data written as UTF-8", {"track", "e", "-w", "w1", "--data", R"("x\u00e9")"},
           {{"VAXTEL_API_KEY", "k3y"}},
           "{\"type\":\"event\",\"payload\":{\"website\":\"w1\",\"name\":\"e\",\"data\":\"x\xC3\xA9\"}}"),
      sent("null data", {"track", "e", "-w", "w1", "--data", "null"}, {{"VAXTEL_API_KEY", "k3y"}},
           R"({"type":"event","payload":{"website":"w1","name":"e","data":null}})"),
      sent("quotes and backslashes in texts escaped", {"track", "a\"b", "-w", "w1", "--url", "\\"},
           {{"VAXTEL_API_KEY", "k3y"}}, R"({"type":"event","payload":{"website":"w1","url":"\\","name":"a\"b"}})"),
  };
  // The leading arguments put the server address in the global --url, before "track". That is why
  // a --url after "track" becomes the page url in the body and never the server.
  check_cases(server, {"--url", server.url()}, cases);
}

// Here no global option is passed. The server, the key and the website all come from the
// environment in opts, so the arguments are only "track e".
TEST_F(TrackCommands, PrintsTheAnswerOrReportsTheFailure) {
  // VAXTEL_WEBSITE supplies w1 for every case, since no -w is given anywhere in this test.
  const RunOptions opts{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}, {"VAXTEL_WEBSITE", "w1"}}};
  const std::vector<GroupCase> cases = {
      {.name = "all three members in a fixed order, escaped",
       .method = "POST",
       .route = "/api/send?",
       .reply = R"({"cache":"c\u001b","visitId":"v1","sessionId":"s1","extra":true})",
       .want_err = "Event sent\nResponse\n  Session ID: s1\n  Visit ID: v1\n  Cache: c\\x1b\n"},
      {.name = "json, missing members null",
       .args = {"--json"},
       .method = "POST",
       .route = "/api/send?",
       .reply = R"({"visitId":"v1"})",
       .want_out = "{\n  \"cache\": null,\n  \"sessionId\": null,\n  \"visitId\": \"v1\"\n}\n"},
      {.name = "all null",
       .method = "POST",
       .route = "/api/send?",
       .reply = R"({"cache":null,"sessionId":null,"visitId":null})",
       .want_err = "Event sent\nResponse\n"},
  };
  // These three cases run in the same process setup as the failures below and share opts.
  check_cases(server, {"track", "e"}, cases, opts);
  // The three --data cases give no route. The value is parsed as JSON before any request, and the
  // parser's line and column appear in the report: "@event.json" fails at column 1 because it is
  // not read as a file name. The server cases show the other failures: a 401 reports only "Not
  // authenticated" whatever the body, a 400 carries the status text and the server's message, and
  // an empty or mistyped answer fails with the parser's own wording.
  const std::vector<FailureCase> failures = {
      {.name = "data is never a file",
       .args = {"--data", "@event.json"},
       .want = "Invalid JSON data: expected value at line 1 column 1"},
      {.name = "data not JSON",
       .args = {"--data", "{\"a\":}"},
       .want = "Invalid JSON data: expected value at line 1 column 6"},
      {.name = "data cut short",
       .args = {"--data", "{"},
       .want = "Invalid JSON data: EOF while parsing an object at line 1 column 1"},
      {.name = "refused",
       .method = "POST",
       .route = "/api/send?",
       .status = 401,
       .reply = "{}",
       .want = "Not authenticated"},
      {.name = "server error",
       .method = "POST",
       .route = "/api/send?",
       .status = 400,
       .reply = R"({"message":"unknown website"})",
       .want = "API error (400 Bad Request): unknown website"},
      {.name = "empty answer",
       .method = "POST",
       .route = "/api/send?",
       .want = "EOF while parsing a value at line 1 column 0"},
      {.name = "answer of the wrong shape",
       .method = "POST",
       .route = "/api/send?",
       .reply = R"({"sessionId":5})",
       .want = "invalid type: integer `5`, expected a string at line 1 column 14"},
  };
  // Each failure is run with "track e" prepended and the same environment as the printed cases.
  check_failures(server, {"track", "e"}, failures, opts);
}

}  // namespace
}  // namespace vaxtel::test

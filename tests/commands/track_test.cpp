// The track command run in-process against the loopback server: the exact body bytes, no
// credential on the wire, which --url and -w mean what, the printed answer and failures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/commands/tracking.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

// Cases and run options name only what they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

class TrackCommands : public FakeServerTest {};

TEST_F(TrackCommands, SendsTheExactBodyWithoutCredential) {
  // A credential is configured for each run, and must still not be sent.
  const auto sent = [](std::string name, std::vector<std::string> args, Env env, std::string want_body) {
    return GroupCase{.name = std::move(name), .args = std::move(args), .method = "POST", .route = "/api/send?",
                     .reply = R"({"sessionId":"s1"})", .want_body = std::move(want_body),
                     .want_err = "Event sent\nResponse\n  Session ID: s1\n",
                     .want_headers = {{"Content-Type", "application/json"},
                                      {"Authorization", std::nullopt},
                                      {"x-vaxtel-api-key", std::nullopt}},
                     .env = std::move(env)};
  };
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
  };
  check_cases(server, {"--url", server.url()}, cases);
}

TEST_F(TrackCommands, PrintsTheAnswerOrReportsTheFailure) {
  const std::vector<GroupCase> cases = {
      {.name = "all three members", .method = "POST", .route = "/api/send?",
       .reply = R"({"cache":"c1","visitId":"v1","sessionId":"s1"})",
       .want_err = "Event sent\nResponse\n  Session ID: s1\n  Visit ID: v1\n  Cache: c1\n"},
      {.name = "json, missing members null", .args = {"--json"}, .method = "POST", .route = "/api/send?",
       .reply = R"({"visitId":"v1"})",
       .want_out = "{\n  \"cache\": null,\n  \"sessionId\": null,\n  \"visitId\": \"v1\"\n}\n"},
      {.name = "all null", .method = "POST", .route = "/api/send?",
       .reply = R"({"cache":null,"sessionId":null,"visitId":null})", .want_err = "Event sent\nResponse\n"},
      {.name = "data is never a file", .args = {"--data", "@event.json"},
       .want_err = "Invalid JSON data: expected value at line 1 column 1\n", .want_exit = 1},
      {.name = "invalid data, json", .args = {"--json", "--data", "{"},
       .want_out = "{\"error\":\"Invalid JSON data: EOF while parsing an object at line 1 column 1\"}\n",
       .want_exit = 1},
      {.name = "refused", .method = "POST", .route = "/api/send?", .status = 401, .reply = "{}",
       .want_err = "Not authenticated\n", .want_exit = 1},
      {.name = "server error", .args = {"--json"}, .method = "POST", .route = "/api/send?", .status = 400,
       .reply = R"({"message":"unknown website"})",
       .want_out = "{\"error\":\"API error (400 Bad Request): unknown website\"}\n", .want_exit = 1},
      {.name = "empty answer", .method = "POST", .route = "/api/send?",
       .want_err = "EOF while parsing a value at line 1 column 0\n", .want_exit = 1},
  };
  check_cases(server, {"track", "e"}, cases,
              RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}, {"VAXTEL_WEBSITE", "w1"}}});
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

using testing::outcome;

class TrackCommandTest : public test::FakeServerTest {
 protected:
  Result<void, CliError> run(const cmd::Track& track, OutputMode mode, const std::string& website = "w1") {
    captured.clear();
    return testing::run_command(track, captured.output(mode), {.client = client, .website = website});
  }

  // A credential is configured, and must still not be sent.
  api::ApiClient client = api::new_client_with_token(server.url(), "t0k");
  testing::CapturedOutput captured;
};

TEST_F(TrackCommandTest, SendsExactlyTheGivenMembers) {
  struct Case {
    std::string name;
    cmd::Track track;
    std::string website;
    std::string want_body;
  };
  const std::vector<Case> cases = {
      {"name and website only", {.event_name = "signup"}, "w1",
       R"({"type":"event","payload":{"website":"w1","name":"signup"}})"},
      {"every option, data re-written compact and sorted",
       {.event_name = "buy",
        .website = "ignored-here",
        .url = "not a url/ä",
        .data = R"( {"b": 1, "a": {"d": [1, 2.5], "c": null}} )",
        .hostname = "EXAMPLE.com."},
       "w 2",
       R"({"type":"event","payload":{"website":"w 2","hostname":"EXAMPLE.com.","url":"not a url/ä","name":"buy",)"
       R"("data":{"a":{"c":null,"d":[1,2.5]},"b":1}}})"},
      {"number data", {.event_name = "e", .data = "42"}, "w1",
       R"({"type":"event","payload":{"website":"w1","name":"e","data":42}})"},
      {"string data", {.event_name = "e", .data = R"("x\u00e9")"}, "w1",
       "{\"type\":\"event\",\"payload\":{\"website\":\"w1\",\"name\":\"e\",\"data\":\"x\xC3\xA9\"}}"},
      {"null data", {.event_name = "e", .data = "null"}, "w1",
       R"({"type":"event","payload":{"website":"w1","name":"e","data":null}})"},
      {"quotes in texts escaped", {.event_name = "a\"b", .url = "\\"}, "w1",
       R"({"type":"event","payload":{"website":"w1","url":"\\","name":"a\"b"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", "/api/send?").with_header("Content-Type", "application/json").with_body(c.want_body).reply(
        200, R"({"sessionId":"s"})");
    EXPECT_EQ(outcome(run(c.track, OutputMode::Json, c.website)), "ok");
  }
  for (const auto& request : server.requests()) {
    EXPECT_FALSE(request.has_header("Authorization"));
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
  }
}

TEST_F(TrackCommandTest, PrintsTheAnswer) {
  struct Case {
    std::string name;
    std::string answer;
    OutputMode mode;
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"session only", R"({"sessionId":"s1"})", OutputMode::Human, "", "Event sent\nResponse\n  Session ID: s1\n"},
      {"all three, fixed order", R"({"cache":"c\u001b","visitId":"v1","sessionId":"s1","extra":true})",
       OutputMode::Human, "", "Event sent\nResponse\n  Session ID: s1\n  Visit ID: v1\n  Cache: c\\x1b\n"},
      {"all null", R"({"cache":null,"sessionId":null,"visitId":null})", OutputMode::Human, "",
       "Event sent\nResponse\n"},
      {"json, absent members as null", R"({"sessionId":"s1"})", OutputMode::Json,
       "{\n  \"cache\": null,\n  \"sessionId\": \"s1\",\n  \"visitId\": null\n}\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", "/api/send").reply(200, c.answer);
    EXPECT_EQ(outcome(run({.event_name = "e"}, c.mode)), "ok");
    EXPECT_EQ(captured.out.str(), c.want_out);
    EXPECT_EQ(captured.err.str(), c.want_err);
  }
}

TEST_F(TrackCommandTest, FailuresPrintNothing) {
  struct Case {
    std::string name;
    std::string data;  // "" for none
    int status;        // 0: nothing may be sent
    std::string answer;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"data taken literally, not as a file", "@payload.json", 0, "",
       "Other: Invalid JSON data: expected value at line 1 column 1"},
      {"data not JSON", "{\"a\":}", 0, "", "Other: Invalid JSON data: expected value at line 1 column 6"},
      {"refused", "", 401, R"({"message":"x"})", "Api: Not authenticated"},
      {"server error", "", 400, R"({"message":"bad website"})", "Api: API error (400 Bad Request): bad website"},
      {"empty 2xx answer", "", 200, "", "Api: EOF while parsing a value at line 1 column 0"},
      {"answer of the wrong shape", "", 200, R"({"sessionId":5})",
       "Api: invalid type: integer `5`, expected a string at line 1 column 14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status != 0) server.on("POST", "/api/send").reply(c.status, c.answer).times(2);
    const auto before = server.requests().size();
    cmd::Track track{.event_name = "e"};
    if (!c.data.empty()) track.data = c.data;
    for (const auto mode : {OutputMode::Human, OutputMode::Json}) {
      EXPECT_EQ(outcome(run(track, mode)), c.want);
      EXPECT_EQ(captured.out.str(), "");
      EXPECT_EQ(captured.err.str(), "");
    }
    EXPECT_EQ(server.requests().size(), before + (c.status != 0 ? 2 : 0));
  }
}

}  // namespace
}  // namespace vaxtel::cli

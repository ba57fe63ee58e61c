// Tests of the track command run in-process against the loopback server: the exact body
// bytes, the absent credential, the printed answer, and failures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/command_outcome.hpp"
#include "cli/commands/tracking.hpp"
#include "tests/support/fake_server.hpp"

// Records in the cases name only the members they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::cli {
namespace {

using testing::outcome;

class TrackCommandTest : public test::FakeServerTest {
 protected:
  // Captured output is cleared before each run so that a case sees only its own. The website
  // argument is what gets sent, not track.website.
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
    // The route matches only with this exact body, the JSON content type and an empty query.
    server.on("POST", "/api/send?").with_header("Content-Type", "application/json").with_body(c.want_body).reply(
        200, R"({"sessionId":"s"})");
    EXPECT_EQ(outcome(run(c.track, OutputMode::Json, c.website)), "ok");
  }
  // Although the client holds a token, no request may carry either credential header.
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
  // Human output lists Session ID, Visit ID and Cache in that fixed order, whatever order the
  // answer uses. It skips nulls and unknown members, and it escapes control characters. JSON mode
  // prints all three members sorted, with absent ones as null.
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
  // Data is read as JSON text, so "@payload.json" fails to parse and nothing is sent. A 401
  // becomes "Not authenticated" whatever its message says, and a bad 2xx answer becomes a parse
  // error.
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
    // times(2) is used because each case runs once per output mode.
    if (c.status != 0) server.on("POST", "/api/send").reply(c.status, c.answer).times(2);
    // Counts are compared as a difference, since the requests from earlier cases remain recorded.
    const auto before = server.requests().size();
    cmd::Track track{.event_name = "e"};
    // An empty string in the table means the data member stays unset.
    if (!c.data.empty()) track.data = c.data;
    for (const auto mode : {OutputMode::Human, OutputMode::Json}) {
      EXPECT_EQ(outcome(run(track, mode)), c.want);
      EXPECT_EQ(captured.out.str(), "");
      EXPECT_EQ(captured.err.str(), "");
    }
    // Bad data sends nothing, while each server case sends one request per mode.
    EXPECT_EQ(server.requests().size(), before + (c.status != 0 ? 2 : 0));
  }
}

}  // namespace
}  // namespace vaxtel::cli

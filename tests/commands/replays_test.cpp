// replays list in-process (parse, dispatch, print) against the loopback server: the request (path,
// encoded website id, range and paging, credential), the list shapes, playback links,
// durations, and failures; the list's printing on its own.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/commands/replays.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

// Run options name only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

const std::string k_empty_text =
    "Session Replays\n  (no replays \xE2\x80\x94 session recording may be disabled for this site)\n";

class ReplaysCommands : public FakeServerTest {
 protected:
  Env env() const { return {{"VAXTEL_URL", server.url()}, {"VAXTEL_TOKEN", "t0k"}, {"VAXTEL_WEBSITE", "w1"}}; }
  RunResult run(const std::vector<std::string>& args) { return run_in_process(args, RunOptions{.env = env()}); }
};

TEST_F(ReplaysCommands, PrintsEachReplayWithItsDurationAndLink) {
  struct Item {
    std::string duration_json;
    std::string want;
  };
  const std::vector<Item> items = {
      {"499", "0:00"},   {"500", "0:01"},      {"1499", "0:01"},   {"1500", "0:02"},
      {"3725000", "62:05"}, {"\"90000\"", "1:30"}, {"\"abc\"", "0:00"}, {"-5000", "0:00"},
  };
  std::string body = R"({"count":8,"data":[)";
  std::string want = "Session Replays\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) body += ",";
    body += R"({"id":"r)" + n + R"(","sessionId":"s)" + n + R"(","createdAt":"2024-03-05T10:0)" + n +
            R"(:00Z","country":"DE","eventCount":)" + n + R"(,"duration":)" + items[i].duration_json + "}";
    want += "\n  Session: s" + n + "\n  When: 2024-03-05T10:0" + n + ":00Z\n  Country: DE\n  Events: " + n +
            "\n  Duration: " + items[i].want + "\n  Playback: " + server.url() + "/websites/w1/replays/r" + n + "\n";
  }
  body += "]}";
  server.on("GET", "/api/websites/w1/replays").with_header("Authorization", "Bearer t0k").reply(200, body);
  const RunResult r = run({"replays", "list"});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, want);
}

TEST_F(ReplaysCommands, SendsTheRangeAndPaging) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> want_keys;
    std::string want_page;
    std::string want_page_size;
  };
  const std::vector<Case> cases = {
      {"defaults", {"replays", "list"}, {"startAt", "endAt", "page", "pageSize"}, "1", "25"},
      {"given paging", {"replays", "list", "--page", "3", "--page-size", "0"}, {"startAt", "endAt", "page", "pageSize"},
       "3", "0"},
      {"period", {"replays", "list", "--period", "7d", "--page-size=-2"}, {"startAt", "endAt", "page", "pageSize"},
       "1", "-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/websites/w1/replays").reply(200, "[]");
    const std::size_t before = server.requests().size();
    const auto started = std::chrono::system_clock::now();
    const RunResult r = run(c.args);
    ASSERT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.err, k_empty_text);
    ASSERT_EQ(server.requests().size(), before + 1);
    const RecordedRequest request = server.requests().back();
    std::vector<std::string> keys;
    for (const auto& pair : request.query_pairs) keys.push_back(pair.name);
    EXPECT_EQ(keys, c.want_keys);
    ASSERT_EQ(request.query_pairs.size(), 4u);
    EXPECT_EQ(request.query_pairs[2].value, c.want_page);
    EXPECT_EQ(request.query_pairs[3].value, c.want_page_size);
    const std::int64_t start = std::stoll(request.query_pairs[0].value);
    const std::int64_t end = std::stoll(request.query_pairs[1].value);
    if (c.name == "period") {
      EXPECT_EQ(end % 1000, 0) << "a period runs to the current whole second";
      EXPECT_EQ(start % 86'400'000, 0) << "from midnight UTC";
      EXPECT_EQ((end - end % 86'400'000 - start) / 86'400'000, 7);
    } else {
      EXPECT_EQ(end - start, 86'400'000);
      EXPECT_GE(end, std::chrono::duration_cast<std::chrono::milliseconds>(started.time_since_epoch()).count());
    }
  }
}

TEST_F(ReplaysCommands, JsonGivesTheListWithPlaybackUrls) {
  const std::string items = R"([{"id":"r1","duration":1500},{"id":7},"x"])";
  const std::string want =
      "[\n"
      "  {\n"
      "    \"duration\": 1500,\n"
      "    \"id\": \"r1\",\n"
      "    \"playbackUrl\": \"" + server.url() + "/websites/w1/replays/r1\"\n"
      "  },\n"
      "  {\n"
      "    \"id\": 7\n"
      "  },\n"
      "  \"x\"\n"
      "]\n";
  const std::string route = "/api/websites/w1/replays";
  const std::vector<GroupCase> cases = {
      {.name = "envelope", .route = route, .reply = R"({"data":)" + items + R"(,"count":3})", .want_out = want},
      {.name = "bare array", .route = route, .reply = items, .want_out = want},
      {.name = "data not a list", .route = route, .reply = R"({"data":{"id":"r1"},"count":1})", .want_out = "[]\n"},
  };
  check_cases(server, {"--json", "replays", "list"}, cases, RunOptions{.env = env()});
}

TEST_F(ReplaysCommands, TheWebsiteIdIsOnePathSegmentInTheRequestAndTheLink) {
  server.on("GET", "/api/websites/a%2F..%2Fb%20c/replays").reply(200, R"([{"id":"r1"}])");
  const RunResult r = run_in_process({"--json", "replays", "list", "-w", "a/../b c"},
                              RunOptions{.env = {{"VAXTEL_URL", server.url() + "/"}, {"VAXTEL_TOKEN", "t0k"}}});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_EQ(r.out, "[\n  {\n    \"id\": \"r1\",\n    \"playbackUrl\": \"" + server.url() +
                       "/websites/a%2F..%2Fb%20c/replays/r1\"\n  }\n]\n");
}

TEST_F(ReplaysCommands, FailuresPrintOnlyTheReport) {
  const std::string route = "/api/websites/w1/replays";
  const std::vector<FailureCase> cases = {
      {.name = "refused", .route = route, .status = 401, .reply = R"({"message":"no"})", .want = "Not authenticated"},
      {.name = "forbidden", .route = route, .status = 403, .reply = R"({"message":"no"})",
       .want = "Not authenticated"},
      {.name = "not found, with the server's message", .route = route, .status = 404,
       .reply = R"({"message":"Website not found"})", .want = "API error (404 Not Found): Website not found"},
      {.name = "a word that is no date", .args = {"--start", "someday"}, .want = "Invalid relative date: someday"},
      {.name = "month 13", .args = {"-s", "2024-13-01"}, .want = "Cannot parse date: 2024-13-01"},
      {.name = "a day the month does not have", .args = {"-s", "2024-02-30"},
       .want = "Cannot parse date: 2024-02-30"},
  };
  check_failures(server, {"replays", "list"}, cases, RunOptions{.env = env()});
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

using nlohmann::json;

// 2024-03-05T15:20:30.123Z.
constexpr std::int64_t k_now_ms = 1709652030123;
const Clock k_clock = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(k_now_ms)); };

struct Printed {
  std::string out;
  std::string err;
};

Printed print(const json& response, OutputMode mode, std::string_view website_id = "w1") {
  std::ostringstream out;
  std::ostringstream err;
  Output output(out, err, Style(Colour::Off), mode);
  print_replays(response, "https://stats.example/base", website_id, output);
  return {out.str(), err.str()};
}

// The human block of one replay as print_replays writes it.
std::string human_item(const std::string& session, const std::string& when, const std::string& country,
                       const std::string& events, const std::string& duration, const std::string& link) {
  return "\n  Session: " + session + "\n  When: " + when + "\n  Country: " + country + "\n  Events: " + events +
         "\n  Duration: " + duration + "\n  Playback: " + link + "\n";
}

TEST(PrintReplays, FindsTheListInAnEnvelopeOrABareArray) {
  const json item = json::parse(
      R"({"id":"r1","sessionId":"s1","createdAt":"2024-03-05T10:00:00Z","country":"DE","eventCount":42,)"
      R"("duration":61000,"extra":true})");
  const std::string one = "Session Replays\n" + human_item("s1", "2024-03-05T10:00:00Z", "DE", "42", "1:01",
                                                           "https://stats.example/base/websites/w1/replays/r1");
  const std::string none = "Session Replays\n  (no replays \xE2\x80\x94 session recording may be disabled for this site)\n";
  struct Case {
    std::string name;
    json response;
    std::string want_err;
    std::string want_out;  // JSON mode
  };
  const std::string one_json =
      "[\n"
      "  {\n"
      "    \"country\": \"DE\",\n"
      "    \"createdAt\": \"2024-03-05T10:00:00Z\",\n"
      "    \"duration\": 61000,\n"
      "    \"eventCount\": 42,\n"
      "    \"extra\": true,\n"
      "    \"id\": \"r1\",\n"
      "    \"playbackUrl\": \"https://stats.example/base/websites/w1/replays/r1\",\n"
      "    \"sessionId\": \"s1\"\n"
      "  }\n"
      "]\n";
  const std::vector<Case> cases = {
      {"envelope", {{"data", json::array({item})}, {"count", 1}}, one, one_json},
      {"bare array", json::array({item}), one, one_json},
      {"data not an array", {{"data", {{"id", "r1"}}}, {"count", 1}}, none, "[]\n"},
      {"object without data", {{"replays", json::array({item})}}, none, "[]\n"},
      {"empty data", {{"data", json::array()}}, none, "[]\n"},
      {"null", nullptr, none, "[]\n"},
      {"string", "r1", none, "[]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed human = print(c.response, OutputMode::Human);
    EXPECT_EQ(human.out, "");
    EXPECT_EQ(human.err, c.want_err);
    const Printed machine = print(c.response, OutputMode::Json);
    EXPECT_EQ(machine.out, c.want_out);
    EXPECT_EQ(machine.err, "");
  }
}

TEST(PrintReplays, AddsPlaybackLinksOnlyToObjectsWithTextIds) {
  const json response = json::parse(
      R"([{"id":7,"duration":"abc"},{"id":"r/2","playbackUrl":"old"},"loose",{"sessionId":null},{"id":null}])");
  const Printed machine = print(response, OutputMode::Json);
  EXPECT_EQ(json::parse(machine.out), json::parse(R"([
      {"id":7,"duration":"abc"},
      {"id":"r/2","playbackUrl":"https://stats.example/base/websites/w1/replays/r%2F2"},
      "loose",
      {"sessionId":null},
      {"id":null}])"));

  const std::string base = "https://stats.example/base/websites/w1/replays/";
  EXPECT_EQ(print(response, OutputMode::Human).err,
            "Session Replays\n" + human_item("-", "-", "-", "-", "0:00", base + "7") +
                human_item("-", "-", "-", "-", "0:00", base + "r%2F2") +
                human_item("-", "-", "-", "-", "0:00", base + "-") +
                human_item("-", "-", "-", "-", "0:00", base + "-") +
                human_item("-", "-", "-", "-", "0:00", base + "-"));
}

TEST(PrintReplays, WritesDurationsAsMinutesAndSeconds) {
  struct Case {
    json duration;
    std::string want;
  };
  const std::vector<Case> cases = {
      {499, "0:00"},
      {500, "0:01"},
      {1499, "0:01"},
      {1500, "0:02"},
      {2500, "0:03"},
      {-500, "0:00"},
      {4503599627370495500.0, "75059993789508:16"},
      {3725000, "62:05"},
      {"90000", "1:30"},
      {"+1500.0", "0:02"},
      {"6e4", "1:00"},
      {"abc", "0:00"},
      {"90000 ", "0:00"},
      {"", "0:00"},
      {-5000, "0:00"},
      {-400, "0:00"},
      {59999.4, "1:00"},
      {std::uint64_t{18446744073709551615u}, "307445734561825:52"},
      {1e300, "307445734561825860:15"},
      {"nan", "0:00"},
      {true, "0:00"},
      {nullptr, "0:00"},
      {json::array({1000}), "0:00"},
      {json::object({{"ms", 1000}}), "0:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration.dump());
    const Printed human = print(json::array({{{"id", "r"}, {"duration", c.duration}}}), OutputMode::Human);
    const std::string line = "  Duration: " + c.want + "\n";
    EXPECT_NE(human.err.find(line), std::string::npos) << human.err;
  }
  // Missing altogether.
  EXPECT_NE(print(json::array({json::object()}), OutputMode::Human).err.find("  Duration: 0:00\n"),
            std::string::npos);
}

TEST(PrintReplays, EscapesControlCharactersFromTheServer) {
  const Printed human =
      print(json::parse(R"([{"id":"r1","sessionId":"s\u001b]0;x\u0007","country":"a\rb"}])"), OutputMode::Human);
  EXPECT_NE(human.err.find("  Session: s\\x1b]0;x\\x07\n"), std::string::npos) << human.err;
  EXPECT_NE(human.err.find("  Country: a\\rb\n"), std::string::npos) << human.err;
}

class ReplaysCommandTest : public test::FakeServerTest {
 protected:
  Result<void, CliError> run(const ReplaysList& list, OutputMode mode, const api::ApiClient& with) {
    out.str("");
    err.str("");
    Output output(out, err, Style(Colour::Off), mode);
    return testing::run_command(ReplaysCommand{list}, output, {.client = with, .website = "w1", .now = k_clock});
  }
  Result<void, CliError> run(const ReplaysList& list, OutputMode mode = OutputMode::Json) {
    return run(list, mode, client);
  }

  api::ApiClient client = api::new_client_with_token(server.url(), "t0k");
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(ReplaysCommandTest, SendsTheRangeAndPagingItWasGiven) {
  struct Case {
    std::string name;
    ReplaysList list;
    std::string query;
  };
  const auto none = std::nullopt;
  const std::vector<Case> cases = {
      {"defaults of the parser", {}, "startAt=1709565630123&endAt=1709652030123&page=1&pageSize=25"},
      {"period wins over start and end",
       {.start = "not a date", .end = "2024-01-01", .period = "7d", .page = 0, .page_size = -3},
       "startAt=1708992000000&endAt=1709652030000&page=0&pageSize=-3"},
      {"start and end",
       {.start = "2024-03-01", .end = "2024-03-02T12:00:00Z", .period = none, .page_size = 5},
       "startAt=1709251200000&endAt=1709380800000&page=1&pageSize=5"},
      {"only an end: the last 24 hours",
       {.start = none, .end = "2020-01-01", .period = none},
       "startAt=1709565630123&endAt=1709652030123&page=1&pageSize=25"},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/websites/w1/replays?" + c.query)
        .with_header("Authorization", "Bearer t0k")
        .reply(200, R"({"data":[],"count":0})");
    auto result = run(c.list);
    EXPECT_TRUE(result) << cli_error_to_string(result.error());
    EXPECT_EQ(out.str(), "[]\n");
  }
}

TEST_F(ReplaysCommandTest, LinksUseTheBaseUrlWithoutItsTrailingSlash) {
  server.on("GET", "/api/websites/w1/replays").reply(200, R"([{"id":"r1"}])");
  auto result = run({}, OutputMode::Json, api::new_client_with_token(server.url() + "//", "t0k"));
  ASSERT_TRUE(result) << cli_error_to_string(result.error());
  EXPECT_EQ(json::parse(out.str()),
            json::parse(R"([{"id":"r1","playbackUrl":")" + server.url() + R"(/websites/w1/replays/r1"}])"));
}

}  // namespace
}  // namespace vaxtel::cli

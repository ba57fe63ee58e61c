// replays list and the replay printer in-process: the request's range and paging, the list
// shapes the printer accepts, playback links, durations, and both output modes.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/command_outcome.hpp"

#include "cli/commands/replays.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::cli {
namespace {

using nlohmann::json;

// 2024-03-05T15:20:30.123Z.
constexpr std::int64_t k_now_ms = 1709652030123;
// Fixing now at k_now_ms makes the range bounds exact. The default 24-hour window runs from
// 1709652030123 − 86400000 = 1709565630123 to 1709652030123.
const Clock k_clock = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(k_now_ms)); };

// Human output is expected on err and JSON on out. Each stream is kept apart so a test can check
// that the other one stays empty.
struct Printed {
  std::string out;
  std::string err;
};

// Colour is off so the expected text holds no escape codes. With this base URL and website id,
// each playback link is the base followed by /websites/<website_id>/replays/<id>.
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
  // Each block opens with a blank line and has six labelled lines, indented by two spaces, in this
  // fixed order. Tests join the blocks after the "Session Replays" heading.
  return "\n  Session: " + session + "\n  When: " + when + "\n  Country: " + country + "\n  Events: " + events +
         "\n  Duration: " + duration + "\n  Playback: " + link + "\n";
}

// The list is found either under "data" in an object or as the whole response. Any other shape
// prints the empty-list note in human mode and "[]" in JSON mode: "data" holding an object, a
// different key, null or a string.
TEST(PrintReplays, FindsTheListInAnEnvelopeOrABareArray) {
  const json item = json::parse(
      R"({"id":"r1","sessionId":"s1","createdAt":"2024-03-05T10:00:00Z","country":"DE","eventCount":42,)"
      R"("duration":61000,"extra":true})");
  // A duration of 61000 ms is 61 s, shown as 1:01.
  const std::string one = "Session Replays\n" + human_item("s1", "2024-03-05T10:00:00Z", "DE", "42", "1:01",
                                                           "https://stats.example/base/websites/w1/replays/r1");
  const std::string none = "Session Replays\n  (no replays \xE2\x80\x94 session recording may be disabled for this site)\n";
  struct Case {
    std::string name;
    json response;
    std::string want_err;
    std::string want_out;  // JSON mode
  };
  // JSON mode reprints each item with every key it came with, the unknown "extra" too, plus an
  // added playbackUrl. Keys come out in sorted order with a two-space indent and a final newline.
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
  // Each case runs in both modes: human text must land only on err, and JSON only on out.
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

// In JSON, only objects whose id is a string get a playbackUrl, and it replaces any value already
// there. The id is percent-encoded, so "r/2" becomes r%2F2. A number id, a non-object element and
// a null id are left as they came.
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
  // Human mode still writes a block for every element. The number id 7 appears in its link, a
  // missing or non-text id shows as "-", other missing fields show as "-", and the non-number
  // duration "abc" shows as 0:00.
  EXPECT_EQ(print(response, OutputMode::Human).err,
            "Session Replays\n" + human_item("-", "-", "-", "-", "0:00", base + "7") +
                human_item("-", "-", "-", "-", "0:00", base + "r%2F2") +
                human_item("-", "-", "-", "-", "0:00", base + "-") +
                human_item("-", "-", "-", "-", "0:00", base + "-") +
                human_item("-", "-", "-", "-", "0:00", base + "-"));
}

// Milliseconds round to the nearest second with halves going up: 499 gives 0:00, 500 and 1499 give
// 0:01, 2500 gives 0:03. Negative values give 0:00, and minutes are not capped, so 3725000 ms is
// 3725 s, shown as 62:05.
TEST(PrintReplays, WritesDurationsAsMinutesAndSeconds) {
  struct Case {
    json duration;
    std::string want;
  };
  // Number-like strings such as "90000", "+1500.0" and "6e4" are read as milliseconds. A trailing
  // space, empty text, "nan", booleans, null, arrays and objects all give 0:00.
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
  // Huge values are converted without wrapping. 4503599627370495500 ms rounds to 4503599627370496
  // s, which is 75059993789508 min 16 s. 1e300 gives 307445734561825860:15, the same seconds count
  // as 18446744073709551615 ms, so the count stops growing there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration.dump());
    const Printed human = print(json::array({{{"id", "r"}, {"duration", c.duration}}}), OutputMode::Human);
    const std::string line = "  Duration: " + c.want + "\n";
    // Only the duration line is searched for, so the other fields of the one-item list don't
    // affect the case.
    EXPECT_NE(human.err.find(line), std::string::npos) << human.err;
  }
  // Missing altogether.
  EXPECT_NE(print(json::array({json::object()}), OutputMode::Human).err.find("  Duration: 0:00\n"),
            std::string::npos);
}

// Text from the server is shown with control bytes escaped: ESC as \x1b, BEL as \x07 and a
// carriage return as \r. They appear as visible characters in the human output instead of acting
// on the terminal.
TEST(PrintReplays, EscapesControlCharactersFromTheServer) {
  const Printed human =
      print(json::parse(R"([{"id":"r1","sessionId":"s\u001b]0;x\u0007","country":"a\rb"}])"), OutputMode::Human);
  EXPECT_NE(human.err.find("  Session: s\\x1b]0;x\\x07\n"), std::string::npos) << human.err;
  EXPECT_NE(human.err.find("  Country: a\\rb\n"), std::string::npos) << human.err;
}

// Each run hands ReplaysCommand the given record with website w1 and the fixed clock. Requests go
// through a client pointed at the fake server.
class ReplaysCommandTest : public test::FakeServerTest {
 protected:
  // Both streams are cleared first so a case sees only its own output. This overload takes the
  // client, so a test can use a different base URL.
  Result<void, CliError> run(const ReplaysList& list, OutputMode mode, const api::ApiClient& with) {
    out.str("");
    err.str("");
    Output output(out, err, Style(Colour::Off), mode);
    return testing::run_command(ReplaysCommand{list}, output, {.client = with, .website = "w1", .now = k_clock});
  }
  Result<void, CliError> run(const ReplaysList& list, OutputMode mode = OutputMode::Json) {
    return run(list, mode, client);
  }

  // This token is what the fake server expects in the Bearer Authorization header.
  api::ApiClient client = api::new_client_with_token(server.url(), "t0k");
  std::ostringstream out;
  std::ostringstream err;
};

// The defaults are the last 24 hours to the millisecond, page 1 and pageSize 25. Page and size are
// passed through unchecked, even 0 and -3.
TEST_F(ReplaysCommandTest, SendsTheRangeAndPagingItWasGiven) {
  struct Case {
    std::string name;
    ReplaysList list;
    std::string query;
  };
  const auto none = std::nullopt;
  // A period of 7d overrides start and end, even an unparsable start. It gives a window from
  // 1708992000000, a midnight UTC, to now cut to whole seconds, 1709652030000. A date-only start
  // means midnight UTC (1709251200000), and an end given without a start is ignored in favour of
  // the default window.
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
    // The route is registered with the exact expected query, so a different bound or paging value
    // does not match it.
    server.on("GET", "/api/websites/w1/replays?" + c.query)
        .with_header("Authorization", "Bearer t0k")
        .reply(200, R"({"data":[],"count":0})");
    auto result = run(c.list);
    EXPECT_TRUE(result) << cli_error_to_string(result.error());
    EXPECT_EQ(out.str(), "[]\n");
  }
}

// An impossible calendar day fails while the range is being resolved, before any request is made,
// and nothing is printed.
TEST_F(ReplaysCommandTest, ADateThatDoesNotResolveSendsNothing) {
  ReplaysList list;
  list.start = "2024-02-30";
  auto result = run(list);
  ASSERT_FALSE(result);
  EXPECT_EQ(cli_error_to_string(result.error()), "Cannot parse date: 2024-02-30");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(out.str() + err.str(), "");
}

// A 404 becomes an error carrying the status and the server's message. In human mode no heading or
// empty-list note is printed.
TEST_F(ReplaysCommandTest, AFailedRequestPrintsNothing) {
  server.on("GET", "/api/websites/w1/replays").reply(404, R"({"message":"Website not found"})");
  auto result = run({}, OutputMode::Human);
  ASSERT_FALSE(result);
  EXPECT_EQ(cli_error_to_string(result.error()), "API error (404 Not Found): Website not found");
  EXPECT_EQ(out.str() + err.str(), "");
}

// Both trailing slashes of the client's base URL are dropped before /websites/... is appended to
// build the link.
TEST_F(ReplaysCommandTest, LinksUseTheBaseUrlWithoutItsTrailingSlash) {
  server.on("GET", "/api/websites/w1/replays").reply(200, R"([{"id":"r1"}])");
  auto result = run({}, OutputMode::Json, api::new_client_with_token(server.url() + "//", "t0k"));
  ASSERT_TRUE(result) << cli_error_to_string(result.error());
  EXPECT_EQ(json::parse(out.str()),
            json::parse(R"([{"id":"r1","playbackUrl":")" + server.url() + R"(/websites/w1/replays/r1"}])"));
}

}  // namespace
}  // namespace vaxtel::cli

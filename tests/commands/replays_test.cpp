// replays list in-process (parse, dispatch, print) against the loopback server: the request (path,
// encoded website id, range and paging, credential), the list shapes, playback links,
// durations, and failures; the list's printing on its own.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/commands/replays.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

// The human text for an empty list, shared by every case below that expects no rows; it goes to
// standard error, as all human output of this command does.
const std::string k_empty_text =
    "Session Replays\n  (no replays \xE2\x80\x94 session recording may be disabled for this site)\n";

// Each test here runs the command in-process against the loopback server. The credential, server
// and website come from the environment rather than from flags, so the command's environment
// lookup is part of what is exercised.
class ReplaysCommands : public FakeServerTest {
 protected:
  // The token "t0k" and website "w1" are what the routes and the expected "Bearer t0k" header
  // below are written against.
  Env env() const { return {{"VAXTEL_URL", server.url()}, {"VAXTEL_TOKEN", "t0k"}, {"VAXTEL_WEBSITE", "w1"}}; }
  RunResult run(const std::vector<std::string>& args) { return run_in_process(args, RunOptions{.env = env()}); }
};

// Each item pairs a raw JSON duration with the minutes:seconds text the human list should show.
// Item i gets id "ri", session "si" and event count i, so every block in the expected text can be
// built from the index alone.
TEST_F(ReplaysCommands, PrintsEachReplayWithItsDurationAndLink) {
  struct Item {
    std::string duration_json;
    std::string want;
  };
  // Durations are in milliseconds and round half up to whole seconds: 499 gives 0, 500 gives 1,
  // 1500 gives 2. 3725000 is 3725 s, which is 62 minutes 5 seconds; there is no hour field. A
  // numeric string is read as a number, while text and negative values fall to 0:00.
  const std::vector<Item> items = {
      {"499", "0:00"},      {"500", "0:01"},       {"1499", "0:01"},    {"1500", "0:02"},
      {"3725000", "62:05"}, {"\"90000\"", "1:30"}, {"\"abc\"", "0:00"}, {"-5000", "0:00"},
  };
  // The envelope's count (8) is not checked against anything; only the data array is listed.
  std::string body = R"({"count":8,"data":[)";
  std::string want = "Session Replays\n";
  // The request body and the expected text are built in the same loop so they stay in step. The
  // comma before each item after the first keeps the JSON array valid.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) body += ",";
    // The duration is spliced in unquoted, so each item's duration_json decides whether the server
    // sends a number or a string.
    body += R"({"id":"r)" + n + R"(","sessionId":"s)" + n + R"(","createdAt":"2024-03-05T10:0)" + n +
            R"(:00Z","country":"DE","eventCount":)" + n + R"(,"duration":)" + items[i].duration_json + "}";
    // The playback link is the server URL plus /websites/w1/replays/ and the replay id, with no
    // /api prefix.
    want += "\n  Session: s" + n + "\n  When: 2024-03-05T10:0" + n + ":00Z\n  Country: DE\n  Events: " + n +
            "\n  Duration: " + items[i].want + "\n  Playback: " + server.url() + "/websites/w1/replays/r" + n + "\n";
  }
  body += "]}";
  // Only a request carrying the bearer header from the environment token matches this route.
  server.on("GET", "/api/websites/w1/replays").with_header("Authorization", "Bearer t0k").reply(200, body);
  const RunResult r = run({"replays", "list"});
  EXPECT_EQ(r.exit_code, 0) << r;
  // The human list goes entirely to standard error and standard output stays empty, so piping the
  // command yields nothing in human mode.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, want);
}

// The clock is pinned below, so every expected startAt and endAt is an exact millisecond count.
TEST_F(ReplaysCommands, SendsTheRangeAndPaging) {
  const std::string route = "/api/websites/w1/replays?";
  // This is now minus 86400000 ms, the last 24 hours: 1709652030123 − 86400000 = 1709565630123.
  // The milliseconds of now are kept here.
  const std::string last_24h = "startAt=1709565630123&endAt=1709652030123";
  const std::string envelope = R"({"data":[],"count":0})";
  // Page and page size go out as given, even 0 and negative values. With --period 7d the end
  // becomes now cut to whole seconds (1709652030000). The start becomes midnight UTC seven days
  // back: 1708992000000 = 19780 × 86400000. The bad -s text raises no error there, because the
  // period replaces start and end. An end without a start is ignored and the last 24 hours are
  // sent.
  std::vector<GroupCase> cases = {
      {.name = "defaults of the parser",
       .route = route + last_24h + "&page=1&pageSize=25",
       .reply = "[]",
       .want_err = k_empty_text},
      {.name = "given paging",
       .args = {"--page", "3", "--page-size", "0"},
       .route = route + last_24h + "&page=3&pageSize=0",
       .reply = "[]",
       .want_err = k_empty_text},
      {.name = "period wins over start and end",
       .args = {"-s", "not a date", "-e", "2024-01-01", "--period", "7d", "--page", "0", "--page-size=-3", "--json"},
       .route = route + "startAt=1708992000000&endAt=1709652030000&page=0&pageSize=-3",
       .reply = envelope,
       .want_out = "[]\n"},
      {.name = "start and end",
       .args = {"-s", "2024-03-01", "-e", "2024-03-02T12:00:00Z", "--page-size", "5", "--json"},
       .route = route + "startAt=1709251200000&endAt=1709380800000&page=1&pageSize=5",
       .reply = envelope,
       .want_out = "[]\n"},
      {.name = "only an end: the last 24 hours",
       .args = {"-e", "2020-01-01", "--json"},
       .route = route + last_24h + "&page=1&pageSize=25",
       .reply = envelope,
       .want_out = "[]\n"},
  };
  // Every case must also carry the bearer credential, so a request without it would not match.
  for (GroupCase& c : cases) c.want_headers = {{"Authorization", "Bearer t0k"}};
  // 2024-03-05T15:20:30.123Z.
  const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709652030123));
  // The pinned now reaches the command through RunOptions, so the range computation reads this
  // clock rather than the real one.
  check_cases(server, {"replays", "list"}, cases, RunOptions{.env = env(), .now = now});
}

// In JSON mode the items are printed back with sorted keys. A playbackUrl is added only where id
// is a string, so {"id":7} and the bare "x" pass through unchanged.
TEST_F(ReplaysCommands, JsonGivesTheListWithPlaybackUrls) {
  const std::string items = R"([{"id":"r1","duration":1500},{"id":7},"x"])";
  const std::string want =
      "[\n"
      "  {\n"
      "    \"duration\": 1500,\n"
      "    \"id\": \"r1\",\n"
      "    \"playbackUrl\": \"" +
      server.url() +
      "/websites/w1/replays/r1\"\n"
      "  },\n"
      "  {\n"
      "    \"id\": 7\n"
      "  },\n"
      "  \"x\"\n"
      "]\n";
  const std::string route = "/api/websites/w1/replays";
  // The envelope and the bare array give identical output. When data is not an array, the result
  // is an empty list rather than the object. The last case's URL ends in two slashes, yet the link
  // has none doubled, so trailing slashes are dropped before the path is joined.
  const std::vector<GroupCase> cases = {
      {.name = "envelope", .route = route, .reply = R"({"data":)" + items + R"(,"count":3})", .want_out = want},
      {.name = "bare array", .route = route, .reply = items, .want_out = want},
      {.name = "data not a list", .route = route, .reply = R"({"data":{"id":"r1"},"count":1})", .want_out = "[]\n"},
      {.name = "links without the base URL's trailing slashes",
       .route = route,
       .reply = R"([{"id":"r1"}])",
       .want_out = "[\n  {\n    \"id\": \"r1\",\n    \"playbackUrl\": \"" + server.url() +
                   "/websites/w1/replays/r1\"\n  }\n]\n",
       .env = {{"VAXTEL_URL", server.url() + "//"}}},
  };
  // --json is given before the subcommand, as a global option.
  check_cases(server, {"--json", "replays", "list"}, cases, RunOptions{.env = env()});
}

// The website id is percent-encoded as a single path segment. "/" becomes %2F and space %20, so
// "a/../b c" cannot climb the path, and the same encoded form appears in the playback link.
TEST_F(ReplaysCommands, TheWebsiteIdIsOnePathSegmentInTheRequestAndTheLink) {
  server.on("GET", "/api/websites/a%2F..%2Fb%20c/replays").reply(200, R"([{"id":"r1"}])");
  // No VAXTEL_WEBSITE is set here, so -w alone supplies the website, and the URL carries one
  // trailing slash.
  const RunResult r = run_in_process({"--json", "replays", "list", "-w", "a/../b c"},
                                     RunOptions{.env = {{"VAXTEL_URL", server.url() + "/"}, {"VAXTEL_TOKEN", "t0k"}}});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_EQ(r.out, "[\n  {\n    \"id\": \"r1\",\n    \"playbackUrl\": \"" + server.url() +
                       "/websites/a%2F..%2Fb%20c/replays/r1\"\n  }\n]\n");
}

TEST_F(ReplaysCommands, FailuresPrintOnlyTheReport) {
  const std::string route = "/api/websites/w1/replays";
  // 401 and 403 both give "Not authenticated" and drop the server's message, while 404 keeps it.
  // The date cases give only arguments and a message. A word that is no date is reported as a bad
  // relative date, and impossible calendar dates as unparseable.
  const std::vector<FailureCase> cases = {
      {.name = "refused", .route = route, .status = 401, .reply = R"({"message":"no"})", .want = "Not authenticated"},
      {.name = "forbidden", .route = route, .status = 403, .reply = R"({"message":"no"})", .want = "Not authenticated"},
      {.name = "not found, with the server's message",
       .route = route,
       .status = 404,
       .reply = R"({"message":"Website not found"})",
       .want = "API error (404 Not Found): Website not found"},
      {.name = "a word that is no date", .args = {"--start", "someday"}, .want = "Invalid relative date: someday"},
      {.name = "month 13", .args = {"-s", "2024-13-01"}, .want = "Cannot parse date: 2024-13-01"},
      {.name = "a day the month does not have", .args = {"-s", "2024-02-30"}, .want = "Cannot parse date: 2024-02-30"},
  };
  check_failures(server, {"replays", "list"}, cases, RunOptions{.env = env()});
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

using nlohmann::json;

// The captured text of standard output and standard error from one print_replays call.
struct Printed {
  std::string out;
  std::string err;
};

// Colour is off, so no escape codes appear. The base URL is fixed and has a path, so the links
// below show that this path is kept before /websites.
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

// Each response is printed in both modes. Human text goes only to standard error and JSON text
// only to standard output, and any shape that holds no data array prints as the empty list.
TEST(PrintReplays, FindsTheListInAnEnvelopeOrABareArray) {
  const json item =
      json::parse(R"({"id":"r1","sessionId":"s1","createdAt":"2024-03-05T10:00:00Z","country":"DE","eventCount":42,)"
                  R"("duration":61000,"extra":true})");
  // A duration of 61000 ms is 61 s, shown as 1:01.
  const std::string one = "Session Replays\n" + human_item("s1", "2024-03-05T10:00:00Z", "DE", "42", "1:01",
                                                           "https://stats.example/base/websites/w1/replays/r1");
  const std::string none =
      "Session Replays\n  (no replays \xE2\x80\x94 session recording may be disabled for this site)\n";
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
  // An object whose list sits under any key other than data counts as empty. The "extra" member
  // survives into the JSON output unchanged.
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

// JSON mode sets playbackUrl only where id is a string, replacing any playbackUrl already present
// ("old"), and encodes "/" in the id as %2F. Human mode still builds a link for every item: the
// number 7 appears as text, and a missing or null id becomes "-".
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
  // Missing or null fields show as "-" and a duration that is no number shows as 0:00.
  EXPECT_EQ(
      print(response, OutputMode::Human).err,
      "Session Replays\n" + human_item("-", "-", "-", "-", "0:00", base + "7") +
          human_item("-", "-", "-", "-", "0:00", base + "r%2F2") + human_item("-", "-", "-", "-", "0:00", base + "-") +
          human_item("-", "-", "-", "-", "0:00", base + "-") + human_item("-", "-", "-", "-", "0:00", base + "-"));
}

// Rounding is half up even at large sizes. 4503599627370495500 ms is 4503599627370495.5 s, rounded
// to …496, which is 75059993789508 minutes and 16 s. Values past the unsigned 64-bit range stop at
// its largest count of seconds: 1e300 gives 307445734561825860:15, which is 18446744073709551615
// s. Strings accept a sign, a decimal point and an exponent, but not trailing space. Booleans,
// null, arrays and objects all give 0:00.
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
    // Each duration goes into a one-item list so that its line can be searched for alone.
    const Printed human = print(json::array({{{"id", "r"}, {"duration", c.duration}}}), OutputMode::Human);
    const std::string line = "  Duration: " + c.want + "\n";
    EXPECT_NE(human.err.find(line), std::string::npos) << human.err;
  }
  // Missing altogether.
  EXPECT_NE(print(json::array({json::object()}), OutputMode::Human).err.find("  Duration: 0:00\n"), std::string::npos);
}

// Control characters from the server are written as \x escapes, or \r for a carriage return, so a
// session or country value cannot act on the terminal.
TEST(PrintReplays, EscapesControlCharactersFromTheServer) {
  const Printed human =
      print(json::parse(R"([{"id":"r1","sessionId":"s\u001b]0;x\u0007","country":"a\rb"}])"), OutputMode::Human);
  EXPECT_NE(human.err.find("  Session: s\\x1b]0;x\\x07\n"), std::string::npos) << human.err;
  EXPECT_NE(human.err.find("  Country: a\\rb\n"), std::string::npos) << human.err;
}

}  // namespace
}  // namespace vaxtel::cli

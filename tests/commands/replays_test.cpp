// replays list in-process (parse, dispatch, print) against the loopback server: the request (path,
// encoded website id, range and paging, credential), the list shapes, playback links,
// durations, and failures.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

// Run options name only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

const std::string k_empty_text =
    "Session Replays\n  (no replays \xE2\x80\x94 session recording may be disabled for this site)\n";

class ReplaysE2e : public FakeServerTest {
 protected:
  Env env() const { return {{"VAXTEL_URL", server.url()}, {"VAXTEL_TOKEN", "t0k"}, {"VAXTEL_WEBSITE", "w1"}}; }
  RunResult run(const std::vector<std::string>& args) { return run_in_process(args, RunOptions{.env = env()}); }
};

TEST_F(ReplaysE2e, PrintsEachReplayWithItsDurationAndLink) {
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

TEST_F(ReplaysE2e, SendsTheRangeAndPaging) {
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

TEST_F(ReplaysE2e, JsonGivesTheListWithPlaybackUrls) {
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
  struct Case {
    std::string name;
    std::string body;
    std::string want_out;
  };
  const std::vector<Case> cases = {
      {"envelope", R"({"data":)" + items + R"(,"count":3})", want},
      {"bare array", items, want},
      {"data not a list", R"({"data":{"id":"r1"},"count":1})", "[]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/websites/w1/replays").reply(200, c.body);
    const RunResult r = run({"--json", "replays", "list"});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ReplaysE2e, TheWebsiteIdIsOnePathSegmentInTheRequestAndTheLink) {
  server.on("GET", "/api/websites/a%2F..%2Fb%20c/replays").reply(200, R"([{"id":"r1"}])");
  const RunResult r = run_in_process({"--json", "replays", "list", "-w", "a/../b c"},
                              RunOptions{.env = {{"VAXTEL_URL", server.url() + "/"}, {"VAXTEL_TOKEN", "t0k"}}});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_EQ(r.out, "[\n  {\n    \"id\": \"r1\",\n    \"playbackUrl\": \"" + server.url() +
                       "/websites/a%2F..%2Fb%20c/replays/r1\"\n  }\n]\n");
}

TEST_F(ReplaysE2e, FailuresPrintOnlyTheReport) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;  // 0: nothing may be sent
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"refused", {"replays", "list"}, 401, "", "Not authenticated\n"},
      {"refused, json", {"replays", "list", "--json"}, 403, "{\"error\":\"Not authenticated\"}\n", ""},
      {"bad date", {"replays", "list", "--start", "someday"}, 0, "", "Invalid relative date: someday\n"},
      {"bad date, json", {"replays", "list", "-s", "2024-13-01", "--json"}, 0,
       "{\"error\":\"Cannot parse date: 2024-13-01\"}\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status != 0) server.on("GET", "/api/websites/w1/replays").reply(c.status, R"({"message":"no"})");
    const std::size_t before = server.requests().size();
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(server.requests().size() - before, c.status == 0 ? 0u : 1u);
  }
}

}  // namespace
}  // namespace vaxtel::test

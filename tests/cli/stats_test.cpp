// The stats command in-process: the change against the previous period, the metric-type
// aliases, time ranges read from a fixed clock, and the shapes of answers it prints.
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/command_outcome.hpp"

#include "cli/commands/stats.hpp"
#include "tests/support/fake_server.hpp"

// Records name only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::cli {
namespace {

using namespace std::chrono_literals;

// The extremes of int64 push the difference between value and previous past the 64-bit range.
constexpr std::int64_t k_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t k_min = std::numeric_limits<std::int64_t>::min();

TEST(StatChange, PercentRoundsHalfToEvenAndFollowsTheDifference) {
  struct Case {
    std::int64_t value;
    std::optional<std::int64_t> previous;
    // nullopt means no change is shown, which is the case when the previous value is absent or 0.
    std::optional<StatChange> want;
  };
  using D = ChangeDirection;
  // The percent is the difference over previous. For example, 120 against 100 gives 20/100, shown
  // as +20%, and 0 against 10 gives -10/10, shown as -100%. The direction follows the sign of the
  // difference and not the rounded figure, so 1001 against 1000 is "+0%" Up and 50 against 50 is
  // "0%" Flat.
  const std::vector<Case> cases = {
      {7, std::nullopt, std::nullopt},
      {7, 0, std::nullopt},
      {0, 0, std::nullopt},
      {120, 100, StatChange{"+20%", D::Up}},
      {0, 10, StatChange{"-100%", D::Down}},
      {50, 50, StatChange{"0%", D::Flat}},
      {30, 10, StatChange{"+200%", D::Up}},
      // Exact halves go to the even neighbour.
      {201, 200, StatChange{"+0%", D::Up}},
      {9, 8, StatChange{"+12%", D::Up}},
      {11, 8, StatChange{"+38%", D::Up}},
      {7, 8, StatChange{"-12%", D::Down}},
      {5, 8, StatChange{"-38%", D::Down}},
      {203, 200, StatChange{"+2%", D::Up}},
      // A change too small to show keeps its sign and colour.
      {1001, 1000, StatChange{"+0%", D::Up}},
      {999, 1000, StatChange{"-0%", D::Down}},
      {k_max - 1, k_max, StatChange{"-0%", D::Down}},
      // Differences past the 64-bit range.
      {k_min, 1, StatChange{"-922337203685477580800%", D::Down}},
      {k_max, 1, StatChange{"+922337203685477580800%", D::Up}},
      {k_min, k_max, StatChange{"-200%", D::Down}},
      {k_max, k_min, StatChange{"+-200%", D::Up}},
      {k_min, k_min, StatChange{"0%", D::Flat}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " against " +
                 (c.previous ? std::to_string(*c.previous) : std::string("nothing")));
    // Worked halves from the table: 201 against 200 is 0.5%, which goes to 0; 9 against 8 is
    // 12.5%, which goes to 12; 11 against 8 is 37.5%, which goes to 38; 203 against 200 is 1.5%,
    // which goes to 2.
    EXPECT_EQ(stat_change(c.value, c.previous), c.want);
  }
}

TEST(StatChange, LineCarriesTheSuffixInItsColour) {
  struct Case {
    std::string name;
    std::int64_t value;
    std::optional<std::int64_t> previous;
    std::string want_plain;
    std::string want_colour;
  };
  // Without a usable previous value the line has no suffix. With one, it ends " (change) " with a
  // space before the newline. In colour mode the label is bold, Up is green, Down is red and Flat
  // has no colour.
  const std::vector<Case> cases = {
      {"no previous", 7, std::nullopt, "  Pageviews: 7\n", "  \x1b[1mPageviews\x1b[0m: 7\n"},
      {"previous 0", 7, 0, "  Pageviews: 7\n", "  \x1b[1mPageviews\x1b[0m: 7\n"},
      {"rise", 120, 100, "  Pageviews: 120 (+20%) \n", "  \x1b[1mPageviews\x1b[0m: 120 (\x1b[32m+20%\x1b[0m) \n"},
      {"fall", 0, 10, "  Pageviews: 0 (-100%) \n", "  \x1b[1mPageviews\x1b[0m: 0 (\x1b[31m-100%\x1b[0m) \n"},
      {"fall to -0", 999, 1000, "  Pageviews: 999 (-0%) \n",
       "  \x1b[1mPageviews\x1b[0m: 999 (\x1b[31m-0%\x1b[0m) \n"},
      {"same", 5, 5, "  Pageviews: 5 (0%) \n", "  \x1b[1mPageviews\x1b[0m: 5 (0%) \n"},
      {"negative value", -3, std::nullopt, "  Pageviews: -3\n", "  \x1b[1mPageviews\x1b[0m: -3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both renderings come from the same inputs, so the plain text and the coloured text cannot
    // drift apart.
    EXPECT_EQ(render_stat_with_change("Pageviews", c.value, c.previous, Style(Colour::Off)), c.want_plain);
    EXPECT_EQ(render_stat_with_change("Pageviews", c.value, c.previous, Style(Colour::On)), c.want_colour);
  }
}

TEST(NormalizeMetricType, MapsTheFiveAliasesExactly) {
  // Only the five aliases change, and matching is exact: other cases, spaces, plurals and the
  // empty string pass through unchanged, and the canonical names map to themselves.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"url", "path"},      {"page", "path"},    {"pages", "path"},   {"host", "hostname"},
      {"referer", "referrer"}, {"path", "path"}, {"referrer", "referrer"}, {"URL", "URL"},
      {"Host", "Host"},     {" url", " url"},    {"url ", "url "},    {"", ""},
      {"browser", "browser"},  {"hosts", "hosts"},
  };
  for (const auto& [given, want] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(normalize_metric_type(given), want);
  }
}

// 2024-03-10T15:20:30.123Z.
const auto k_now = std::chrono::system_clock::time_point(1710084030123ms);

class StatsCommandTest : public test::FakeServerTest {
 protected:
  // Both streams are cleared on each call so that every run sees only its own output, and the
  // clock is fixed at k_now so the computed ranges are reproducible.
  Result<void, CliError> run(const StatsCommand& command, OutputMode mode = OutputMode::Human,
                             Colour colour = Colour::Off, std::string_view website = "w1") {
    out.str("");
    err.str("");
    Output output(out, err, Style(colour), mode);
    return testing::run_command(command, output,
                                {.client = client, .website = std::string(website), .now = [] { return k_now; }});
  }

  // A client with a token, pointed at the fake server, is shared by every run.
  api::ApiClient client = api::new_client_with_token(server.url(), "t0k");
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(StatsCommandTest, RangesComeFromTheClockAndPeriodsWin) {
  struct Case {
    std::string name;
    StatsCommand command;
    std::string route;  // with the exact query
    std::string reply;
  };
  const std::string stats = R"({"pageviews":1,"visitors":1,"visits":1,"bounces":0,"totaltime":5})";
  // The default range is the last 24 hours to the millisecond: 1710084030123 - 86400000 =
  // 1709997630123.
  const std::string last_24h = "startAt=1709997630123&endAt=1710084030123";
  // 7d is midnight seven days back; a period ends at the current whole second.
  const std::string last_7d = "startAt=1709424000000&endAt=1710084030000";
  // A period overrides the dates, even a start that cannot be parsed. An end without a start is
  // ignored, and a start alone runs to the exact now. Metric aliases are normalised into the type
  // parameter, so url becomes path and host becomes hostname. For "yesterday", the start is
  // 1710028800000 - 86400000 = 1709942400000.
  const std::vector<Case> cases = {
      {"summary without dates", StatsSummary{}, "/api/websites/w1/stats?" + last_24h, stats},
      {"summary, period beats a bad start",
       StatsSummary{.start = "not a date", .period = "7d"}, "/api/websites/w1/stats?" + last_7d, stats},
      {"summary, an end alone is ignored", StatsSummary{.end = "2020-01-01"}, "/api/websites/w1/stats?" + last_24h,
       stats},
      {"summary, start without an end runs to now", StatsSummary{.start = "today"},
       "/api/websites/w1/stats?startAt=1710028800000&endAt=1710084030123", stats},
      {"pageviews", StatsPageviews{.period = "7D", .unit = "day"},
       "/api/websites/w1/pageviews?" + last_7d + "&unit=day", R"({"pageviews":[],"sessions":[]})"},
      {"metrics", StatsMetrics{.metric_type = "url"}, "/api/websites/w1/metrics?" + last_24h + "&type=path", "[]"},
      {"breakdown", StatsBreakdown{.breakdown_type = "host", .period = "yesterday"},
       "/api/websites/w1/metrics/expanded?startAt=1709942400000&endAt=1710084030000&type=hostname", "[]"},
      {"values", StatsValues{.metric_type = "referer"}, "/api/websites/w1/values?" + last_24h + "&type=referrer",
       "[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each route includes the whole expected query, so the case checks the range the command
    // computed.
    server.on("GET", c.route).reply(200, c.reply);
    auto got = run(c.command);
    EXPECT_TRUE(got) << cli_error_to_string(got.error());
  }
}

TEST_F(StatsCommandTest, FailuresPrintNothingAndBadDatesSendNothing) {
  struct Case {
    std::string name;
    StatsCommand command;
    std::string website;
    std::string want;
  };
  // Date and id errors are caught before any request: a date with slashes, a word ending in y, a
  // fractional day count, 30 February, a relative date that goes past year 9999, and website ids
  // that are empty, "." or "..".
  const std::vector<Case> cases = {
      {"bad start", StatsSummary{.start = "2024/01/01"}, "w1", "Cannot parse date: 2024/01/01"},
      {"word ending in y", StatsSummary{.start = "Friday"}, "w1", "Invalid relative date: Friday"},
      {"bad relative date", StatsMetrics{.metric_type = "path", .period = "1.5d"}, "w1", "Invalid relative date: 1.5d"},
      {"bad end", StatsValues{.metric_type = "os", .start = "2024-01-01", .end = "2024-02-30"}, "w1",
       "Cannot parse date: 2024-02-30"},
      {"date beyond year 9999", StatsPageviews{.start = "-8000y", .unit = "day"}, "w1",
       "Cannot parse generated ISO date: input contains invalid characters"},
      {"empty website id", StatsActive{}, "", "Invalid id: \"\""},
      {"dot website id", StatsRange{}, ".", "Invalid id: \".\""},
      {"dot-dot website id", StatsSummary{}, "..", "Invalid id: \"..\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both output modes are tried, since a failure must print nothing in either.
    for (const auto mode : {OutputMode::Human, OutputMode::Json}) {
      auto got = run(c.command, mode, Colour::Off, c.website);
      ASSERT_FALSE(got);
      EXPECT_EQ(cli_error_to_string(got.error()), c.want);
      EXPECT_EQ(out.str(), "");
      EXPECT_EQ(err.str(), "");
    }
  }
  // None of these failures may reach the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(StatsCommandTest, ServerFailuresComeBackAsApiErrors) {
  // A 404 with a JSON message must become an Api error that carries the status and the message.
  server.on("GET", "/api/websites/w1/active").reply(404, R"({"message":"Website not found"})");
  // Metrics gets an object where the command wants another shape, and this must be reported as the
  // json kind of API error.
  server.on("GET", "/api/websites/w1/metrics").reply(200, R"({"x":"/","y":1})");
  auto missing = run(StatsActive{});
  ASSERT_FALSE(missing);
  ASSERT_NE(missing.error().get_if<CliError::Api>(), nullptr);
  EXPECT_EQ(cli_error_to_string(missing.error()), "API error (404 Not Found): Website not found");
  auto wrong_shape = run(StatsMetrics{.metric_type = "path"});
  ASSERT_FALSE(wrong_shape);
  EXPECT_EQ(wrong_shape.error().get_if<CliError::Api>()->error.kind, api::ApiErrorKind::json);
  // Neither failure may print anything to either stream.
  EXPECT_EQ(out.str() + err.str(), "");
}

TEST_F(StatsCommandTest, PrintsEachAnswerShape) {
  struct Case {
    std::string name;
    StatsCommand command;
    std::string path;
    std::string reply;
    std::string want_err;
  };
  // Human output goes to err, and out stays empty. Pageviews rows pair up by index and stop at the
  // shorter series, so the third pageview is dropped. Each table column is as wide as its widest
  // cell, and any value that cannot be used prints as "-".
  const std::vector<Case> cases = {
      {"pageviews pair points by position", StatsPageviews{.unit = "day"}, "/api/websites/w1/pageviews",
       R"({"pageviews":[{"x":"2024-01-01","y":10},{"x":"2024-01-02","y":2},{"x":"2024-01-03","y":3}],)"
       R"("sessions":[{"x":"2024-01-01","y":4},{"x":"2024-01-02","y":1}]})",
       "Pageviews\n"
       "  Date        Pageviews  Sessions\n"
       "  ----------  ---------  --------\n"
       "  2024-01-01  10         4       \n"
       "  2024-01-02  2          1       \n"},
      {"breakdown cells", StatsBreakdown{.breakdown_type = "host"}, "/api/websites/w1/metrics/expanded",
       R"([{"name":"a.com","visitors":3,"visits":4.5,"pageviews":"9","bounces":null},7,)"
       R"({"name":{"z":1,"a":[1,2]},"visitors":true}])",
       "Breakdown (host)\n"
       "  host               Visitors  Visits  Pageviews  Bounces\n"
       "  -----------------  --------  ------  ---------  -------\n"
       "  a.com              3         4.5     9          -      \n"
       "  -                  -         -       -          -      \n"
       "  {\"a\":[1,2],\"z\":1}  true      -       -          -      \n"},
      {"breakdown object", StatsBreakdown{.breakdown_type = "os"}, "/api/websites/w1/metrics/expanded",
       R"({"b":2,"a":"x","n":null})", "Breakdown (os)\n  a: x\n  b: 2\n"},
      {"breakdown scalar", StatsBreakdown{.breakdown_type = "os"}, "/api/websites/w1/metrics/expanded", "3",
       "Breakdown (os)\n"},
      {"values cells", StatsValues{.metric_type = "browser"}, "/api/websites/w1/values",
       R"(["Chrome",{"value":"Firefox"},{"value":3},4,null,{"name":"Edge"}])",
       "Values (browser)\n"
       "  Value  \n"
       "  -------\n"
       "  Chrome \n"
       "  Firefox\n"
       "  -      \n"
       "  -      \n"
       "  -      \n"
       "  -      \n"},
      {"values object", StatsValues{.metric_type = "browser"}, "/api/websites/w1/values", R"({"total":2})",
       "Values (browser)\n  total: 2\n"},
      {"range skips nulls", StatsRange{}, "/api/websites/w1/daterange",
       R"({"mindate":"2024-01-01T00:00:00Z","maxdate":null,"count":3})",
       "Date Range\n  count: 3\n  mindate: 2024-01-01T00:00:00Z\n"},
      {"realtime array prints only its heading", StatsRealtime{}, "/api/realtime/w1", "[1,2]", "Realtime\n"},
      {"control characters are escaped", StatsMetrics{.metric_type = "path\x1b[2J"}, "/api/websites/w1/metrics",
       R"([{"x":"/a\u001b[31m\nb","y":1}])",
       "Metrics (path\\x1b[2J)\n"
       "  path\\x1b[2J    Count\n"
       "  -------------  -----\n"
       "  /a\\x1b[31m\\nb  1    \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", c.path).reply(200, c.reply);
    auto got = run(c.command);
    ASSERT_TRUE(got) << cli_error_to_string(got.error());
    // Human output is written to err, and out must stay empty.
    EXPECT_EQ(err.str(), c.want_err);
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(StatsCommandTest, SummaryFollowsTheAnswerNotTheFlag) {
  // This is the default 24-hour range, as no dates are given.
  const std::string range = "startAt=1709997630123&endAt=1710084030123";
  server.on("GET", "/api/websites/w1/stats?" + range)
      .reply(200, R"({"pageviews":120,"visitors":0,"visits":5,"bounces":999,"totaltime":7,)"
                  R"("comparison":{"pageviews":100,"visitors":10,"visits":5,"bounces":1000,"totaltime":0}})");
  // Asking for compare adds compare=prev to the query, and that answer holds a null comparison.
  server.on("GET", "/api/websites/w1/stats?" + range + "&compare=prev")
      .reply(200, R"({"pageviews":120,"visitors":0,"visits":5,"bounces":999,"totaltime":7,"comparison":null})");

  // Changes are printed from whatever comparison the answer holds, even though compare was not
  // asked for. Pageviews 120 against 100 is +20% in green, visitors 0 against 10 is -100% in red,
  // visits 5 against 5 is flat, bounces 999 against 1000 is -0% in red, and total time against 0
  // gets no change at all.
  auto unasked = run(StatsSummary{}, OutputMode::Human, Colour::On);
  ASSERT_TRUE(unasked) << cli_error_to_string(unasked.error());
  EXPECT_EQ(err.str(),
            "\x1b[1;4mSummary\x1b[0m\n"
            "  \x1b[1mPageviews\x1b[0m: 120 (\x1b[32m+20%\x1b[0m) \n"
            "  \x1b[1mVisitors\x1b[0m: 0 (\x1b[31m-100%\x1b[0m) \n"
            "  \x1b[1mVisits\x1b[0m: 5 (0%) \n"
            "  \x1b[1mBounces\x1b[0m: 999 (\x1b[31m-0%\x1b[0m) \n"
            "  \x1b[1mTotal Time\x1b[0m: 7\n");

  // The null comparison in this answer leaves every line plain. Colour is off here, so the heading
  // is not underlined either.
  auto asked = run(StatsSummary{.compare = true});
  ASSERT_TRUE(asked) << cli_error_to_string(asked.error());
  EXPECT_EQ(err.str(),
            "Summary\n"
            "  Pageviews: 120\n"
            "  Visitors: 0\n"
            "  Visits: 5\n"
            "  Bounces: 999\n"
            "  Total Time: 7\n");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace vaxtel::cli

// Date expressions, the RFC 3339 reader and time ranges, resolved against a pinned clock.
#include "cli/dates.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vaxtel::cli {
namespace {

using std::chrono::system_clock;

// 2024-03-15T15:20:30.456789Z: mid-afternoon, a leap year, finer than a millisecond.
constexpr std::int64_t k_now_millis = 1'710'516'030'456;
// Adds 0.789 ms below the millisecond, so a test can tell whether a result keeps, truncates or
// floors the part finer than a millisecond: every expected "now" below ends in 456, never 457.
constexpr std::int64_t k_now_extra_nanos = 789'000;

// Builds a Clock that returns one fixed instant on every call, so results that depend on "now"
// repeat exactly. millis may be negative to put the clock before 1970; extra_nanos only adds
// precision finer than a millisecond.
Clock fixed_clock(std::int64_t millis, std::int64_t extra_nanos = 0) {
  // The sum is in nanoseconds, and duration_cast to the system clock's tick truncates toward zero
  // when that tick is coarser. 789'000 ns is a whole number of microseconds, so nothing is lost at
  // a tick of one microsecond or finer.
  const auto at = system_clock::time_point{std::chrono::duration_cast<system_clock::duration>(
      std::chrono::milliseconds{millis} + std::chrono::nanoseconds{extra_nanos})};
  // The lambda captures the instant by value, so the returned Clock stays usable after this
  // function returns.
  return [at] { return at; };
}

// Shared by every test that needs the pinned instant 2024-03-15T15:20:30.456789Z; a test that
// needs another instant builds its own with fixed_clock.
const Clock k_clock = fixed_clock(k_now_millis, k_now_extra_nanos);

// One row of a table: an input expression and the exact text expected for it, which is either the
// resolved UTC date-time or the full error message.
struct ExprCase {
  std::string expr;
  std::string want;
};

// Each accepted form resolves to a canonical UTC date-time to the second, with a trailing Z. For
// "7d", now is 2024-03-15T15:20:30Z, its midnight is 2024-03-15T00:00:00Z, and seven days before
// that is 2024-03-08T00:00:00Z. Positive counts go back and negative counts go forward ("-2d" is
// 17 March), and keywords and unit letters ignore case. Years outside 0000-9999 carry a sign and
// at least four digits, down to -32767 and up to +32767.
TEST(ParseDateExpr, ResolvesEveryAcceptedForm) {
  const std::vector<ExprCase> cases = {
      {"today", "2024-03-15T00:00:00Z"},
      {"TODAY", "2024-03-15T00:00:00Z"},
      {"Today", "2024-03-15T00:00:00Z"},
      {"yesterday", "2024-03-14T00:00:00Z"},
      {"YesterDay", "2024-03-14T00:00:00Z"},
      // Relative counts land on midnight, never on 15:20.
      {"7d", "2024-03-08T00:00:00Z"},
      {"7D", "2024-03-08T00:00:00Z"},
      {"+7d", "2024-03-08T00:00:00Z"},
      {"7dd", "2024-03-08T00:00:00Z"},
      {"7ddd", "2024-03-08T00:00:00Z"},
      {"7dD", "2024-03-08T00:00:00Z"},
      {"007d", "2024-03-08T00:00:00Z"},
      {"0d", "2024-03-15T00:00:00Z"},
      {"0y", "2024-03-15T00:00:00Z"},
      {"-0d", "2024-03-15T00:00:00Z"},
      {"1d", "2024-03-14T00:00:00Z"},
      {"30d", "2024-02-14T00:00:00Z"},
      {"-2d", "2024-03-17T00:00:00Z"},
      // A year is 365 days: across 29 February 2024 that is 16 March, not 15 March.
      {"1y", "2023-03-16T00:00:00Z"},
      {"1Y", "2023-03-16T00:00:00Z"},
      {"1yy", "2023-03-16T00:00:00Z"},
      {"-1y", "2025-03-15T00:00:00Z"},
      // The calendar's edges and the signed years beyond 0000-9999.
      {"739325d", "0000-01-01T00:00:00Z"},
      {"739326d", "-0001-12-31T00:00:00Z"},
      {"-2913099d", "9999-12-31T00:00:00Z"},
      {"-2913100d", "+10000-01-01T00:00:00Z"},
      {"8000y", "-5971-07-07T00:00:00Z"},
      {"-8000y", "+10018-11-22T00:00:00Z"},
      {"12707225d", "-32767-01-01T00:00:00Z"},
      {"-11228940d", "+32767-12-31T00:00:00Z"},
      // RFC 3339 date-times, converted to UTC with the fraction dropped.
      {"2024-01-15T10:00:00Z", "2024-01-15T10:00:00Z"},
      {"2024-01-15T10:00:00+02:00", "2024-01-15T08:00:00Z"},
      {"2024-01-15T10:00:00z", "2024-01-15T10:00:00Z"},
      {"2024-01-15T10:00:00-23:59", "2024-01-16T09:59:00Z"},
      {"2024-01-01T01:00:00+02:00", "2023-12-31T23:00:00Z"},
      {"2024-01-15T10:00:00.987654Z", "2024-01-15T10:00:00Z"},
      {"2024-01-15T10:00:00.5+01:30", "2024-01-15T08:30:00Z"},
      {"0000-01-01T00:30:00+01:00", "-0001-12-31T23:30:00Z"},
      {"9999-12-31T23:00:00-02:00", "+10000-01-01T01:00:00Z"},
      // A leap second is the instant after second 59, also under an offset.
      {"2026-12-31T23:59:60Z", "2027-01-01T00:00:00Z"},
      {"2027-01-01T00:59:60.5+01:00", "2027-01-01T00:00:00Z"},
      // Date-times without an offset are UTC; short fields come out canonical.
      {"2024-01-15T10:00:00", "2024-01-15T10:00:00Z"},
      {"2024-1-5T9:5:7", "2024-01-05T09:05:07Z"},
      {"2024-02-29T23:59:59", "2024-02-29T23:59:59Z"},
      // Bare dates.
      {"2024-01-15", "2024-01-15T00:00:00Z"},
      {"2024-1-5", "2024-01-05T00:00:00Z"},
      {"2024-02-29", "2024-02-29T00:00:00Z"},
      {"2000-02-29", "2000-02-29T00:00:00Z"},
      {"0000-01-01", "0000-01-01T00:00:00Z"},
      {"0-1-1", "0000-01-01T00:00:00Z"},
      {"9999-12-31", "9999-12-31T00:00:00Z"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the expression to any failure below, so a failing row can be found among
    // the dozens in the table.
    SCOPED_TRACE(c.expr);
    // The clock is passed in, so nothing here reads the real time.
    const auto got = parse_date_expr(c.expr, k_clock);
    // ASSERT rather than EXPECT, because dereferencing got on an error would be invalid; the row
    // stops here and prints the error text.
    ASSERT_TRUE(got.ok()) << got.error();
    // The strings are compared whole, so the zero padding, the sign on years beyond 9999 and the Z
    // suffix are all checked.
    EXPECT_EQ(*got, c.want);
  }
}

// Messages quote the input unchanged, spaces included: " 7d" gives two spaces after the colon. In
// these rows, an input ending in d or y, in either case, gets the relative-date message when its
// count is malformed. 9223372036854775808 is one past the largest signed 64-bit value, so it
// counts as malformed. A count that fits 64 bits but names a day outside years -32767 to 32767
// gets "out of range". Every other input gets "Cannot parse date".
TEST(ParseDateExpr, RejectsWithTheExpressionAsTyped) {
  const std::vector<ExprCase> cases = {
      {"d", "Invalid relative date: d"},
      {"+d", "Invalid relative date: +d"},
      {"-y", "Invalid relative date: -y"},
      {"y", "Invalid relative date: y"},
      {"1.5d", "Invalid relative date: 1.5d"},
      {"7 d", "Invalid relative date: 7 d"},
      {" 7d", "Invalid relative date:  7d"},
      {"abcd", "Invalid relative date: abcd"},
      {"Friday", "Invalid relative date: Friday"},
      {"Tuesday", "Invalid relative date: Tuesday"},
      {"7yd", "Invalid relative date: 7yd"},
      {"+-7d", "Invalid relative date: +-7d"},
      {"9223372036854775808d", "Invalid relative date: 9223372036854775808d"},
      {"-9223372036854775809y", "Invalid relative date: -9223372036854775809y"},
      // Counts that are valid integers but name no representable day.
      {"9223372036854775807d", "Relative date out of range: 9223372036854775807d"},
      {"-9223372036854775808d", "Relative date out of range: -9223372036854775808d"},
      {"-9223372036854775808y", "Relative date out of range: -9223372036854775808y"},
      {"9223372036854775807Y", "Relative date out of range: 9223372036854775807Y"},
      {"106751991167300d", "Relative date out of range: 106751991167300d"},
      {"12707226d", "Relative date out of range: 12707226d"},
      {"-11228941d", "Relative date out of range: -11228941d"},
      {"100000y", "Relative date out of range: 100000y"},
      // Neither keyword, count, date nor date-time.
      {"", "Cannot parse date: "},
      {"garbage", "Cannot parse date: garbage"},
      {"2024-02-30", "Cannot parse date: 2024-02-30"},
      {"2023-02-29", "Cannot parse date: 2023-02-29"},
      {"1900-02-29", "Cannot parse date: 1900-02-29"},
      {"2024-13-01", "Cannot parse date: 2024-13-01"},
      {"2024-00-10", "Cannot parse date: 2024-00-10"},
      {"2024-01-00", "Cannot parse date: 2024-01-00"},
      {"20240-01-01", "Cannot parse date: 20240-01-01"},
      {"2024-001-01", "Cannot parse date: 2024-001-01"},
      {"+2024-01-01", "Cannot parse date: +2024-01-01"},
      {"2024-01-15 ", "Cannot parse date: 2024-01-15 "},
      {"2024-01-15 10:00:00", "Cannot parse date: 2024-01-15 10:00:00"},
      {"2024-01-15t10:00:00", "Cannot parse date: 2024-01-15t10:00:00"},
      {"2024-01-15t10:00:00Z", "Cannot parse date: 2024-01-15t10:00:00Z"},
      {"2024-01-15T10:00", "Cannot parse date: 2024-01-15T10:00"},
      {"2024-01-15T24:00:00", "Cannot parse date: 2024-01-15T24:00:00"},
      {"2024-01-15T10:60:00Z", "Cannot parse date: 2024-01-15T10:60:00Z"},
      // Second 60 only in RFC 3339 form.
      {"2024-01-15T23:59:60", "Cannot parse date: 2024-01-15T23:59:60"},
      {"2024-01-15T23:59:61Z", "Cannot parse date: 2024-01-15T23:59:61Z"},
      {"2024-02-30T10:00:00Z", "Cannot parse date: 2024-02-30T10:00:00Z"},
      {"2024-01-15T10:00:00+24:00", "Cannot parse date: 2024-01-15T10:00:00+24:00"},
      {"2024-01-15T10:00:00+0200", "Cannot parse date: 2024-01-15T10:00:00+0200"},
      {"2024-01-15T10:00:00Zjunk", "Cannot parse date: 2024-01-15T10:00:00Zjunk"},
      {"T", "Cannot parse date: T"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    const auto got = parse_date_expr(c.expr, k_clock);
    // The value is printed only on an unexpected success, which is the only time got holds one.
    ASSERT_FALSE(got.ok()) << *got;
    EXPECT_EQ(got.error(), c.want);
  }
}

// Days are found by flooring the instant, so times before 1970 fall on the earlier day.
TEST(ParseDateExpr, DaysBeforeTheEpochRoundDown) {
  // 1969-12-31T23:59:59.500Z: truncating towards zero would give 1970-01-01.
  const Clock before_epoch = fixed_clock(-500);
  // fixed_clock(-500) is 1969-12-31T23:59:59.500Z. floor(-500 / 86'400'000) is day -1, that is
  // 1969-12-31, whereas truncation toward zero would give day 0, 1970-01-01.
  EXPECT_EQ(parse_date_expr("today", before_epoch).value(), "1969-12-31T00:00:00Z");
  // One day before day -1 is day -2, 1969-12-30.
  EXPECT_EQ(parse_date_expr("1d", before_epoch).value(), "1969-12-30T00:00:00Z");
  // Exactly midnight stays on its own day.
  EXPECT_EQ(parse_date_expr("today", fixed_clock(-86'400'000)).value(), "1969-12-31T00:00:00Z");
}

// A row for the millisecond readers: want holds the expected milliseconds since the epoch when the
// text should be accepted; want_error holds the expected message when want is empty.
struct ReaderCase {
  std::string text;
  std::optional<std::int64_t> want;
  std::string want_error;
};

// The strict reader needs a four-digit year, two-digit fields, a T or t, and an offset of Z, z,
// +hh:mm or -hh:mm; parse_date_expr refuses the lowercase t. Fractions are truncated to
// milliseconds: ".9999" gives 999 and ".1234567" gives 123. "2024-01-16T09:59:00+23:59" minus
// 23:59 is 2024-01-15T10:00:00Z. Second 60 of 10:00 gives 1'705'312'800'000 + 60'000. In the last
// row, trailing text is reported before the out-of-range month and day.
TEST(ParseRfc3339Millis, ReadsStrictDateTimes) {
  const std::vector<ReaderCase> cases = {
      {"1970-01-01T00:00:00Z", 0, ""},
      {"2024-01-15T10:00:00Z", 1'705'312'800'000, ""},
      {"2024-01-15T10:00:00.123Z", 1'705'312'800'123, ""},
      {"2024-01-15T10:00:00.1234567Z", 1'705'312'800'123, ""},
      {"2024-01-15T10:00:00.9999Z", 1'705'312'800'999, ""},
      {"2024-01-15T10:00:00.5Z", 1'705'312'800'500, ""},
      {"2024-01-15T10:00:00.05Z", 1'705'312'800'050, ""},
      {"2024-01-15T12:00:00+02:00", 1'705'312'800'000, ""},
      {"2024-01-16T09:59:00+23:59", 1'705'312'800'000, ""},
      {"2024-01-14T10:01:00-23:59", 1'705'312'800'000, ""},
      {"2024-01-15T10:00:00-00:00", 1'705'312'800'000, ""},
      {"2024-01-15t10:00:00z", 1'705'312'800'000, ""},
      {"1969-12-31T23:59:59.5Z", -500, ""},
      {"0000-01-01T00:00:00Z", -62'167'219'200'000, ""},
      {"9999-12-31T23:59:59Z", 253'402'300'799'000, ""},
      {"2024-02-29T00:00:00Z", 1'709'164'800'000, ""},
      // Second 60 follows second 59: the same instant as the next minute's second 0.
      {"2024-01-15T09:59:60Z", 1'705'312'800'000, ""},
      {"2024-01-15T09:59:60.250Z", 1'705'312'800'250, ""},
      {"2024-01-15T11:59:60+02:00", 1'705'312'800'000, ""},
      {"2024-01-15T10:00:60Z", 1'705'312'860'000, ""},
      {"", std::nullopt, "premature end of input"},
      {"2024-01-15", std::nullopt, "premature end of input"},
      {"2024-01-15T10:00:00", std::nullopt, "premature end of input"},
      {"2024-01-15T10:00:00.", std::nullopt, "premature end of input"},
      {"2024-01-15T10:00:00+02", std::nullopt, "premature end of input"},
      {"2024-01-15 10:00:00Z", std::nullopt, "input contains invalid characters"},
      {"2024-1-15T10:00:00Z", std::nullopt, "input contains invalid characters"},
      {"2024-01-15T10:00:00.Z", std::nullopt, "input contains invalid characters"},
      {"2024-01-15T10:00:00+0200", std::nullopt, "input contains invalid characters"},
      {"+10000-01-01T00:00:00Z", std::nullopt, "input contains invalid characters"},
      {"-0001-12-31T00:00:00Z", std::nullopt, "input contains invalid characters"},
      {"2023-02-29T00:00:00Z", std::nullopt, "input is out of range"},
      {"2024-02-30T00:00:00Z", std::nullopt, "input is out of range"},
      {"2024-04-31T00:00:00Z", std::nullopt, "input is out of range"},
      {"2024-13-01T00:00:00Z", std::nullopt, "input is out of range"},
      {"2024-00-01T00:00:00Z", std::nullopt, "input is out of range"},
      {"2024-01-00T00:00:00Z", std::nullopt, "input is out of range"},
      {"2024-01-15T24:00:00Z", std::nullopt, "input is out of range"},
      {"2024-01-15T10:60:00Z", std::nullopt, "input is out of range"},
      {"2024-01-15T10:00:61Z", std::nullopt, "input is out of range"},
      {"2024-01-15T10:00:00+24:00", std::nullopt, "input is out of range"},
      {"2024-01-15T10:00:00+02:60", std::nullopt, "input is out of range"},
      {"2024-01-15T10:00:00Zjunk", std::nullopt, "trailing input"},
      {"2024-01-15T10:00:00+02:00 ", std::nullopt, "trailing input"},
      {"2024-13-45T10:00:00Zx", std::nullopt, "trailing input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The reader takes no clock, so its result depends only on the text.
    const auto got = parse_rfc3339_millis(c.text);
    // Rows with a number expect success and ignore want_error; rows with nullopt expect this exact
    // error text.
    if (c.want) {
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.ok()) << *got;
      EXPECT_EQ(got.error(), c.want_error);
    }
  }
}

// An expression that resolves before 0000 or after 9999, such as 739326d, comes out with a sign
// and extra digits; it fails with "Cannot parse generated ISO date" followed by the strict
// reader's own message. Errors in the expression itself keep parse_date_expr's message. For
// "today": 15:20:30.456 is 55'230'456 ms, and 1'710'516'030'456 minus that is 1'710'460'800'000. A
// fraction is dropped here, so ".999Z" gives a whole second.
TEST(ParseDateMillis, GivesExactInstantsOrTheMessage) {
  const std::vector<ReaderCase> cases = {
      {"today", 1'710'460'800'000, ""},
      {"7d", 1'709'856'000'000, ""},
      {"-2d", 1'710'633'600'000, ""},
      {"2024-01-15T10:00:00.999Z", 1'705'312'800'000, ""},
      {"2024-01-16T09:59:00", 1'705'399'140'000, ""},
      {"1970-01-01", 0, ""},
      {"0000-01-01", -62'167'219'200'000, ""},
      {"739325d", -62'167'219'200'000, ""},
      {"9999-12-31T23:59:59", 253'402'300'799'000, ""},
      {"-2913099d", 253'402'214'400'000, ""},
      {"739326d", std::nullopt, "Cannot parse generated ISO date: input contains invalid characters"},
      {"-2913100d", std::nullopt, "Cannot parse generated ISO date: input contains invalid characters"},
      {"8000y", std::nullopt, "Cannot parse generated ISO date: input contains invalid characters"},
      {"-8000y", std::nullopt, "Cannot parse generated ISO date: input contains invalid characters"},
      {"0000-01-01T00:30:00+01:00", std::nullopt, "Cannot parse generated ISO date: input contains invalid characters"},
      {"Friday", std::nullopt, "Invalid relative date: Friday"},
      {"2024-02-30", std::nullopt, "Cannot parse date: 2024-02-30"},
      {"9223372036854775807d", std::nullopt, "Relative date out of range: 9223372036854775807d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The same pinned clock as above, so "today" is 2024-03-15.
    const auto got = parse_date_millis(c.text, k_clock);
    if (c.want) {
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.ok()) << *got;
      EXPECT_EQ(got.error(), c.want_error);
    }
  }
}

// to is exactly k_now_millis, so the 789'000 extra nanoseconds are dropped, and from is 86'400'000
// ms (24 hours) earlier.
TEST(LastDayRange, EndsAtNowWithItsMilliseconds) {
  const auto [from, to] = last_24h_range(k_clock);
  EXPECT_EQ(to, k_now_millis);
  EXPECT_EQ(from, k_now_millis - 86'400'000);
}

// One row of the range table: start, end and period as typed on the command line, then either the
// expected range or the expected error.
struct RangeCase {
  std::string name;
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::optional<TimeRange> want;
  std::string want_error;
};

// The rules, in the order the rows show them. A period wins over start and end, even invalid ones,
// and runs to now cut to whole seconds. Otherwise a start runs to the end if one is given, or else
// to now with its milliseconds, and a start after its end is returned as is. With no start, any
// end is ignored, even garbage, and the last 24 hours are used. Period date errors begin "Date
// error:", start and end errors "Cannot parse generated ISO date:".
TEST(ResolveTimeRange, AppliesTheFirstMatchingRule) {
  // Now with its milliseconds, as the start-only and last-day rules end.
  const std::string now = "1710516030456";
  // Now cut to the whole second: 1710516030456 minus 456 ms, as every period range ends.
  const std::string now_second = "1710516030000";
  // Now minus 86'400'000 ms, the start of the last-day range.
  const std::string day_before = "1710429630456";
  const std::vector<RangeCase> cases = {
      {"period runs to the current whole second", std::nullopt, std::nullopt, "7d",
       TimeRange{"1709856000000", now_second}, ""},
      {"period wins over a valid start and end", "2024-01-01", "2024-01-02", "today",
       TimeRange{"1710460800000", now_second}, ""},
      {"period wins over an invalid start", "garbage", std::nullopt, "1d", TimeRange{"1710374400000", now_second}, ""},
      {"period may be a date-time", std::nullopt, std::nullopt, "2024-01-15T12:00:00+02:00",
       TimeRange{"1705312800000", now_second}, ""},
      {"invalid period", "2024-01-01", std::nullopt, "1.5d", std::nullopt, "Invalid relative date: 1.5d"},
      {"period past 9999", std::nullopt, std::nullopt, "-8000y", std::nullopt,
       "Date error: input contains invalid characters"},
      {"period before 0000", std::nullopt, std::nullopt, "8000y", std::nullopt,
       "Date error: input contains invalid characters"},
      {"period out of the calendar", std::nullopt, std::nullopt, "9223372036854775807d", std::nullopt,
       "Relative date out of range: 9223372036854775807d"},
      {"start and end", "2024-01-15T10:00:00Z", "2024-01-16T09:59:00", std::nullopt,
       TimeRange{"1705312800000", "1705399140000"}, ""},
      {"start after end is passed on", "today", "7d", std::nullopt, TimeRange{"1710460800000", "1709856000000"}, ""},
      {"start fails first", "Friday", "abcd", std::nullopt, std::nullopt, "Invalid relative date: Friday"},
      {"end fails", "7d", "2024-02-30", std::nullopt, std::nullopt, "Cannot parse date: 2024-02-30"},
      {"end past 9999", "7d", "-8000y", std::nullopt, std::nullopt,
       "Cannot parse generated ISO date: input contains invalid characters"},
      {"start runs to now with its milliseconds", "7d", std::nullopt, std::nullopt, TimeRange{"1709856000000", now},
       ""},
      {"start before 0000", "8000y", std::nullopt, std::nullopt, std::nullopt,
       "Cannot parse generated ISO date: input contains invalid characters"},
      {"only an end gives the last day", std::nullopt, "garbage", std::nullopt, TimeRange{day_before, now}, ""},
      {"nothing gives the last day", std::nullopt, std::nullopt, std::nullopt, TimeRange{day_before, now}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // nullopt stands for an option that was not given.
    const auto got = resolve_time_range(c.start, c.end, c.period, k_clock);
    if (c.want) {
      ASSERT_TRUE(got.ok()) << got.error();
      // Both bounds are decimal millisecond strings, so they are compared as text.
      EXPECT_EQ(got->start_at, c.want->start_at);
      EXPECT_EQ(got->end_at, c.want->end_at);
    } else {
      // On an unexpected success the resolved bounds are printed for the failure message.
      ASSERT_FALSE(got.ok()) << got->start_at << " " << got->end_at;
      EXPECT_EQ(got.error(), c.want_error);
    }
  }
}

// With the clock at -1'500 ms, 1969-12-31T23:59:59Z is -1'000 ms and the end is the clock's own
// -1'500, so a start after the end is still accepted. For period 0d, the start is the midnight of
// day -1, -86'400'000. The end is -1'500 floored to whole seconds, -2'000, where truncation toward
// zero would give -1'000.
TEST(ResolveTimeRange, InstantsBeforeTheEpochAreNegative) {
  const auto got =
      resolve_time_range(std::string("1969-12-31T23:59:59Z"), std::nullopt, std::nullopt, fixed_clock(-1'500));
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->start_at, "-1000");
  EXPECT_EQ(got->end_at, "-1500");
  const auto period = resolve_time_range(std::nullopt, std::nullopt, std::string("0d"), fixed_clock(-1'500));
  ASSERT_TRUE(period.ok()) << period.error();
  EXPECT_EQ(period->start_at, "-86400000");
  EXPECT_EQ(period->end_at, "-2000");
}

// Runs on the default real clock, so only shapes and differences are checked, never exact values.
TEST(SystemClock, ResolvesAgainstTheRealTime) {
  const auto today = parse_date_expr("today");
  ASSERT_TRUE(today.ok()) << today.error();
  // Today's midnight: a four-digit year, a two-digit month and day, and a zero time.
  EXPECT_TRUE(std::regex_match(*today, std::regex(R"(\d{4}-\d{2}-\d{2}T00:00:00Z)"))) << *today;

  const auto [from, to] = last_24h_range();
  // The range is expected to span exactly 86'400'000 ms.
  EXPECT_EQ(to - from, 86'400'000);

  const auto range = resolve_time_range(std::nullopt, std::nullopt, std::string("1d"));
  ASSERT_TRUE(range.ok()) << range.error();
  // A period range ends on a whole second, so its decimal end ends in three zeros.
  EXPECT_TRUE(range->end_at.ends_with("000")) << range->end_at;
  // "1d" starts at yesterday's midnight, at least 24 hours before the end.
  EXPECT_LE(std::stoll(range->start_at), std::stoll(range->end_at) - 86'400'000);
}

}  // namespace
}  // namespace vaxtel::cli

#pragma once
// Date expressions ("today", "7d", "1y", ISO dates and date-times) and the time ranges
// that commands send as "startAt"/"endAt", all in UTC and epoch milliseconds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/query.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// Where "now" comes from; tests pass a fixed instant, everything else the system clock.
using Clock = std::function<std::chrono::system_clock::time_point()>;

// The system clock's current time (at least millisecond precision).
std::chrono::system_clock::time_point system_now();

// The resolved pair of a command's time range: decimal epoch milliseconds.
using TimeRange = api::TimeRange;

// Reads a strict RFC 3339 date-time: "YYYY-MM-DD", an upper-case "T", "HH:MM:SS", an
// optional "." with one or more digits, then "Z" or "+HH:MM"/"-HH:MM". Second 60 (a leap
// second) is the instant one second after second 59, as epoch milliseconds have no leap
// seconds. Returns the instant in epoch milliseconds, fraction truncated. Fails with a
// short description: "premature end of input", "input contains invalid characters",
// "input is out of range" or "trailing input".
Result<std::int64_t, std::string> parse_rfc3339_millis(std::string_view text);

// Resolves the date expression `expr` against `now` to a UTC text "YYYY-MM-DDTHH:MM:SSZ":
// "today", "yesterday", "<N>d" and "<N>y" (keywords and suffixes in any case, N a signed
// 64-bit count back, years of 365 days) give midnight of the resulting day; an RFC 3339
// date-time, a "Y-M-DTH:M:S" date-time taken as UTC, or a "Y-M-D" date are rewritten in
// canonical form. Years outside 0000-9999 come out with a sign ("+10018-...", "-0001-...").
// Fails with "Invalid relative date: {expr}", "Relative date out of range: {expr}" (the
// day lies beyond the years -32767..32767) or "Cannot parse date: {expr}".
Result<std::string, std::string> parse_date_expr(std::string_view expr, const Clock& now = system_now);

// Resolves `expr` as parse_date_expr does and returns its instant in epoch milliseconds.
// Fails with parse_date_expr's message, or "Cannot parse generated ISO date: {}" with the
// reader's description when the result does not read back (a year outside 0000-9999).
Result<std::int64_t, std::string> parse_date_millis(std::string_view expr, const Clock& now = system_now);

// The last 24 hours up to `now` in epoch milliseconds: (now - 86,400,000, now). Cannot fail.
std::pair<std::int64_t, std::int64_t> last_24h_range(const Clock& now = system_now);

// The range for a command's optional `start`, `end` and `period` expressions. A period wins
// (start and end are then not even looked at) and runs to the current whole second; a start
// runs to `end`, or to now without one; otherwise the last 24 hours. Fails with the
// messages of parse_date_expr and parse_date_millis, or "Date error: {}" with the reader's
// description when a period resolves to a year outside 0000-9999.
Result<TimeRange, std::string> resolve_time_range(const std::optional<std::string>& start,
                                                  const std::optional<std::string>& end,
                                                  const std::optional<std::string>& period,
                                                  const Clock& now = system_now);

}  // namespace vaxtel::cli

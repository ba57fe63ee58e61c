// Date expressions and time ranges: the strict readers for the accepted date forms, the
// relative-date arithmetic (checked) and the canonical UTC writer.
#include "cli/dates.hpp"

#include <date/date.h>
#include <fmt/format.h>

#include <cstddef>

namespace vaxtel::cli {

namespace {

constexpr std::int64_t k_seconds_per_day = 86'400;
constexpr std::int64_t k_millis_per_day = k_seconds_per_day * 1000;
constexpr std::int64_t k_days_per_year = 365;

enum class ReadError { premature_end, invalid_characters, out_of_range, trailing_input };

std::string describe(ReadError error) {
  switch (error) {
    case ReadError::premature_end: return "premature end of input";
    case ReadError::invalid_characters: return "input contains invalid characters";
    case ReadError::out_of_range: return "input is out of range";
    case ReadError::trailing_input: return "trailing input";
  }
  return "input contains invalid characters";
}

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if (value % divisor != 0 && value < 0) --quotient;
  return quotient;
}

// The days the calendar library can name (years -32767 to 32767), counted from 1970-01-01.
std::int64_t first_day() { return date::sys_days{date::year::min() / date::January / 1}.time_since_epoch().count(); }
std::int64_t last_day() { return date::sys_days{date::year::max() / date::December / 31}.time_since_epoch().count(); }

std::int64_t millis_of(const Clock& now) {
  return std::chrono::floor<std::chrono::milliseconds>(now()).time_since_epoch().count();
}

// Writes `seconds` since the epoch as "YYYY-MM-DDTHH:MM:SSZ". A year outside 0000-9999 gets
// a sign and as many digits as it needs, which the RFC 3339 reader then refuses on purpose.
// `seconds` must lie within first_day()..last_day().
std::string format_utc(std::int64_t seconds) {
  const std::int64_t day = floor_div(seconds, k_seconds_per_day);
  const std::int64_t second_of_day = seconds - day * k_seconds_per_day;
  const date::year_month_day ymd{date::sys_days{date::days{static_cast<int>(day)}}};
  const int year = static_cast<int>(ymd.year());
  const std::string year_text = (year >= 0 && year <= 9999) ? fmt::format("{:04}", year) : fmt::format("{:+05}", year);
  return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year_text, static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()), second_of_day / 3600, second_of_day / 60 % 60,
                     second_of_day % 60);
}

std::string format_midnight(std::int64_t day) { return format_utc(day * k_seconds_per_day); }

// Steps through a text field by field; the first failure sticks and later reads do nothing.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : m_text(text) {}

  // Reads `min_width` to `max_width` ASCII digits (greedily) into `out`.
  void number(int min_width, int max_width, int& out) {
    if (m_error) return;
    int width = 0;
    int value = 0;
    while (width < max_width && m_pos < m_text.size() && is_digit(m_text[m_pos])) {
      value = value * 10 + (m_text[m_pos] - '0');
      ++m_pos;
      ++width;
    }
    if (width < min_width) return fail_here();
    out = value;
  }

  // Reads one or more digits of a fraction of a second, keeping whole milliseconds.
  void fraction(int& millis) {
    if (m_error) return;
    int width = 0;
    millis = 0;
    while (m_pos < m_text.size() && is_digit(m_text[m_pos])) {
      if (width < 3) millis = millis * 10 + (m_text[m_pos] - '0');
      ++m_pos;
      ++width;
    }
    if (width == 0) return fail_here();
    for (; width < 3; ++width) millis *= 10;
  }

  void literal(char expected) {
    if (m_error) return;
    if (m_pos == m_text.size() || m_text[m_pos] != expected) return fail_here();
    ++m_pos;
  }

  // Takes `candidate` if it is the next character.
  bool accept(char candidate) {
    if (m_error || m_pos == m_text.size() || m_text[m_pos] != candidate) return false;
    ++m_pos;
    return true;
  }

  void finish() {
    if (!m_error && m_pos != m_text.size()) m_error = ReadError::trailing_input;
  }

  void fail(ReadError error) {
    if (!m_error) m_error = error;
  }

  // The character where the next field must start, if any.
  std::optional<char> peek() const {
    if (m_error || m_pos == m_text.size()) return std::nullopt;
    return m_text[m_pos];
  }

  const std::optional<ReadError>& error() const { return m_error; }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void fail_here() { fail(m_pos == m_text.size() ? ReadError::premature_end : ReadError::invalid_characters); }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::optional<ReadError> m_error;
};

struct Fields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Seconds since the epoch of valid `fields`, or out_of_range.
Result<std::int64_t, ReadError> to_epoch_seconds(const Fields& fields) {
  if (fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31 || fields.hour > 23 ||
      fields.minute > 59 || fields.second > 59) {
    return ReadError::out_of_range;
  }
  const date::year_month_day ymd{date::year{fields.year}, date::month{static_cast<unsigned>(fields.month)},
                                 date::day{static_cast<unsigned>(fields.day)}};
  if (!ymd.ok()) return ReadError::out_of_range;
  const std::int64_t day = date::sys_days{ymd}.time_since_epoch().count();
  return day * k_seconds_per_day + fields.hour * 3600 + fields.minute * 60 + fields.second;
}

struct Instant {
  std::int64_t seconds = 0;
  int millis = 0;
};

// Syntax is checked over the whole text before any field's range, so "trailing input" and
// "invalid characters" win over "out of range".
Result<Instant, ReadError> read_rfc3339(std::string_view text) {
  Cursor cursor(text);
  Fields fields;
  cursor.number(4, 4, fields.year);
  cursor.literal('-');
  cursor.number(2, 2, fields.month);
  cursor.literal('-');
  cursor.number(2, 2, fields.day);
  // RFC 3339 allows the separator and the zone letter in lower case too.
  if (!cursor.accept('t')) cursor.literal('T');
  cursor.number(2, 2, fields.hour);
  cursor.literal(':');
  cursor.number(2, 2, fields.minute);
  cursor.literal(':');
  cursor.number(2, 2, fields.second);
  int millis = 0;
  if (cursor.accept('.')) cursor.fraction(millis);
  int offset_sign = 0;
  int offset_hour = 0;
  int offset_minute = 0;
  if (!cursor.accept('Z') && !cursor.accept('z')) {
    if (cursor.accept('+')) {
      offset_sign = 1;
    } else if (cursor.accept('-')) {
      offset_sign = -1;
    } else {
      cursor.fail(cursor.peek() ? ReadError::invalid_characters : ReadError::premature_end);
    }
    cursor.number(2, 2, offset_hour);
    cursor.literal(':');
    cursor.number(2, 2, offset_minute);
  }
  cursor.finish();
  if (cursor.error()) return *cursor.error();
  if (offset_hour > 23 || offset_minute > 59) return ReadError::out_of_range;
  // A leap second: epoch counts have none, so, as POSIX time does, it is the instant one
  // second after second 59.
  const int leap = fields.second == 60 ? 1 : 0;
  fields.second -= leap;
  auto local = to_epoch_seconds(fields);
  if (!local) return local.error();
  const std::int64_t offset = offset_sign * (offset_hour * 3600 + offset_minute * 60);
  return Instant{*local + leap - offset, millis};
}

enum class WithTime { no, yes };

// The looser "%Y-%m-%d" and "%Y-%m-%dT%H:%M:%S" forms: a year of one to four digits, every
// other field one or two digits, no sign, no blanks, an upper-case "T". The result is
// rewritten canonically, so "2024-1-5" means 2024-01-05.
Result<std::int64_t, ReadError> read_plain(std::string_view text, WithTime with_time) {
  Cursor cursor(text);
  Fields fields;
  cursor.number(1, 4, fields.year);
  cursor.literal('-');
  cursor.number(1, 2, fields.month);
  cursor.literal('-');
  cursor.number(1, 2, fields.day);
  if (with_time == WithTime::yes) {
    cursor.literal('T');
    cursor.number(1, 2, fields.hour);
    cursor.literal(':');
    cursor.number(1, 2, fields.minute);
    cursor.literal(':');
    cursor.number(1, 2, fields.second);
  }
  cursor.finish();
  if (cursor.error()) return *cursor.error();
  return to_epoch_seconds(fields);
}

// Lower-cases ASCII letters only. This decides the same keyword and suffix checks as full
// Unicode lower-casing: the only characters outside ASCII whose lower case contains an
// ASCII letter are KELVIN SIGN (to "k") and LATIN CAPITAL LETTER I WITH DOT ABOVE (to "i"
// plus a combining dot), and neither "k" nor "i" occurs in "today", "yesterday", "d" or
// "y"; a count must be ASCII digits, which no other character lower-cases to.
std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// An optional sign and one or more ASCII digits that fit a signed 64-bit integer.
std::optional<std::int64_t> read_count(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Accumulating towards the sign lets the most negative value through.
    if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
    if (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value)) {
      return std::nullopt;
    }
  }
  return value;
}

Result<std::string, std::string> cannot_parse(std::string_view expr) {
  return Err{fmt::format("Cannot parse date: {}", expr)};
}

Result<std::string, std::string> out_of_range(std::string_view expr) {
  return Err{fmt::format("Relative date out of range: {}", expr)};
}

// Midnight of the day that lies `count` units of `days_per_unit` days before `now_seconds`.
Result<std::string, std::string> days_back(std::string_view expr, std::int64_t now_seconds, std::int64_t count,
                                           std::int64_t days_per_unit) {
  std::int64_t span = 0;
  std::int64_t target = 0;
  if (__builtin_mul_overflow(count, days_per_unit * k_seconds_per_day, &span) ||
      __builtin_sub_overflow(now_seconds, span, &target)) {
    return out_of_range(expr);
  }
  const std::int64_t day = floor_div(target, k_seconds_per_day);
  if (day < first_day() || day > last_day()) return out_of_range(expr);
  return Ok{format_midnight(day)};
}

Result<std::string, std::string> relative(std::string_view expr, std::string_view lowered, char unit,
                                          std::int64_t now_seconds, std::int64_t days_per_unit) {
  while (!lowered.empty() && lowered.back() == unit) lowered.remove_suffix(1);
  const auto count = read_count(lowered);
  if (!count) return Err{fmt::format("Invalid relative date: {}", expr)};
  return days_back(expr, now_seconds, *count, days_per_unit);
}

}  // namespace

std::chrono::system_clock::time_point system_now() { return std::chrono::system_clock::now(); }

Result<std::int64_t, std::string> parse_rfc3339_millis(std::string_view text) {
  auto instant = read_rfc3339(text);
  if (!instant) return Err{describe(instant.error())};
  return instant->seconds * 1000 + instant->millis;
}

Result<std::string, std::string> parse_date_expr(std::string_view expr, const Clock& now) {
  const std::int64_t now_seconds = floor_div(millis_of(now), 1000);
  const std::string lowered = ascii_lower(expr);
  if (lowered == "today") return days_back(expr, now_seconds, 0, 1);
  if (lowered == "yesterday") return days_back(expr, now_seconds, 1, 1);
  if (!lowered.empty() && lowered.back() == 'y') {
    return relative(expr, lowered, 'y', now_seconds, k_days_per_year);
  }
  if (!lowered.empty() && lowered.back() == 'd') {
    return relative(expr, lowered, 'd', now_seconds, 1);
  }
  if (expr.find('T') != std::string_view::npos) {
    if (auto instant = read_rfc3339(expr)) return Ok{format_utc(instant->seconds)};
    if (auto seconds = read_plain(expr, WithTime::yes)) return Ok{format_utc(*seconds)};
    return cannot_parse(expr);
  }
  if (auto seconds = read_plain(expr, WithTime::no)) return Ok{format_utc(*seconds)};
  return cannot_parse(expr);
}

Result<std::int64_t, std::string> parse_date_millis(std::string_view expr, const Clock& now) {
  auto text = parse_date_expr(expr, now);
  if (!text) return Err{std::move(text).error()};
  auto millis = parse_rfc3339_millis(*text);
  if (!millis) return Err{fmt::format("Cannot parse generated ISO date: {}", millis.error())};
  return *millis;
}

std::pair<std::int64_t, std::int64_t> last_24h_range(const Clock& now) {
  const std::int64_t end = millis_of(now);
  return {end - k_millis_per_day, end};
}

Result<TimeRange, std::string> resolve_time_range(const std::optional<std::string>& start,
                                                  const std::optional<std::string>& end,
                                                  const std::optional<std::string>& period, const Clock& now) {
  if (period) {
    const std::string now_text = format_utc(floor_div(millis_of(now), 1000));
    auto period_text = parse_date_expr(*period, now);
    if (!period_text) return Err{std::move(period_text).error()};
    auto start_millis = parse_rfc3339_millis(*period_text);
    if (!start_millis) return Err{fmt::format("Date error: {}", start_millis.error())};
    auto end_millis = parse_rfc3339_millis(now_text);
    if (!end_millis) return Err{fmt::format("Date error: {}", end_millis.error())};
    return TimeRange{std::to_string(*start_millis), std::to_string(*end_millis)};
  }
  if (start) {
    if (end) {
      auto start_millis = parse_date_millis(*start, now);
      if (!start_millis) return Err{std::move(start_millis).error()};
      auto end_millis = parse_date_millis(*end, now);
      if (!end_millis) return Err{std::move(end_millis).error()};
      return TimeRange{std::to_string(*start_millis), std::to_string(*end_millis)};
    }
    const std::int64_t now_millis = millis_of(now);
    auto start_millis = parse_date_millis(*start, now);
    if (!start_millis) return Err{std::move(start_millis).error()};
    return TimeRange{std::to_string(*start_millis), std::to_string(now_millis)};
  }
  const auto [from, to] = last_24h_range(now);
  return TimeRange{std::to_string(from), std::to_string(to)};
}

}  // namespace vaxtel::cli

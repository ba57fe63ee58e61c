// The JSON pull reader: tokens, strings, numbers, untyped values and error positions.

#include "api/json_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "api/text.hpp"

namespace vaxtel::api {

namespace {

// Appended in place of each invalid UTF-8 sequence and each unpaired surrogate escape, so decoded
// text stays well-formed UTF-8.
constexpr std::string_view k_replacement = "\xEF\xBF\xBD";  // U+FFFD

// Byte classes inside a string: what ends the run of bytes that are copied as they are.
enum : std::uint8_t { k_plain = 0, k_quote = 1, k_backslash = 2, k_control = 3, k_high = 4 };

// Bytes 0x20 to 0x7F other than the quote and the backslash stay k_plain, the zero of the
// value-initialized array.
constexpr std::array<std::uint8_t, 256> make_string_classes() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = k_control;
  for (int c = 0x80; c < 0x100; ++c) table[c] = k_high;
  table['"'] = k_quote;
  table['\\'] = k_backslash;
  return table;
}
// Built at compile time, so each lookup in the string loops is one indexed load.
constexpr auto k_string_classes = make_string_classes();

// Only JSON's four whitespace bytes are skipped. A form feed, for example, is taken as the start
// of a value and fails there.
bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first byte from `p` on that is not plain inside a string (a quote, a backslash, a
// control or a byte from 0x80), or `end`. Eight bytes at a time, so that long strings (a
// whole archive in base64, say) go by at memory speed.
const char* skip_plain(const char* p, const char* end) {
  // The word test below needs the first input byte in the lowest bits, which memcpy gives only on
  // little-endian hosts. Elsewhere the bytewise loop after it does all the work.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t k_ones = 0x0101010101010101;
    constexpr std::uint64_t k_highs = 0x8080808080808080;
    while (end - p >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      // XOR turns each byte equal to the quote or the backslash into zero, so finding those bytes
      // becomes finding zero bytes.
      const std::uint64_t quote = word ^ (k_ones * '"');
      const std::uint64_t backslash = word ^ (k_ones * '\\');
      // Each term sets the high bit of a byte that matches. A borrow can set it in a byte
      // above a match too, but never below one, so the lowest set bit is a real match.
      const std::uint64_t found = (((quote - k_ones) & ~quote) | ((backslash - k_ones) & ~backslash) |
                                   ((word - k_ones * 0x20) & ~word) | word) &
                                  k_highs;
      // The lowest set bit lies in the earliest matching byte. Example: a quote at byte 2 sets bit
      // 23, and 23 / 8 gives 2.
      if (found != 0) return p + std::countr_zero(found) / 8;
      p += 8;
    }
  }
  while (p < end && k_string_classes[static_cast<unsigned char>(*p)] == k_plain) ++p;
  return p;
}

// Length of the well-formed UTF-8 sequence at `p`, or 0 with `bad` set to the length of
// its longest valid prefix (at least 1): that many bytes become one U+FFFD.
std::size_t utf8_sequence(const char* p, const char* end, std::size_t& bad) {
  const auto b0 = static_cast<unsigned char>(p[0]);
  // `need` is the count of continuation bytes. `lo` and `hi` narrow only the second byte, which
  // rules out overlong forms after E0 and F0 and code points past U+10FFFF after F4.
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 == 0xE0) {
    need = 2;
    lo = 0xA0;
  } else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
    need = 2;
  } else if (b0 == 0xED) {
    need = 2;
    hi = 0x9F;  // U+D800..U+DFFF are not characters
  } else if (b0 == 0xF0) {
    need = 3;
    lo = 0x90;
  } else if (b0 >= 0xF1 && b0 <= 0xF3) {
    need = 3;
  } else if (b0 == 0xF4) {
    need = 3;
    hi = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 and above cannot start a sequence, so that one byte
    // becomes one U+FFFD.
    bad = 1;
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // The input ends inside the sequence, and the i bytes read so far are its valid prefix.
    if (p + i >= end) {
      bad = i;
      return 0;
    }
    const auto b = static_cast<unsigned char>(p[i]);
    const unsigned char low = i == 1 ? lo : 0x80;
    const unsigned char high = i == 1 ? hi : 0xBF;
    // Example: E2 82 followed by a quote stops at i = 2 with bad = 2. Both bytes become a single
    // U+FFFD, and the quote still closes the string.
    if (b < low || b > high) {
      bad = i;
      return 0;
    }
  }
  return need + 1;
}

// Callers pass only values up to 0x10FFFF: hex4 gives at most 0xFFFF and a surrogate pair at most
// 0x10FFFF. Example: 0xE9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Digits of a JSON integer as an unsigned magnitude; false when it exceeds 64 bits.
bool magnitude(const char* begin, const char* end, std::uint64_t& out) {
  // Expects digits only; callers pass a scanned number without its sign. The test before each step
  // is value*10+digit > max, rearranged so that it cannot overflow itself. Example: for
  // 18446744073709551616, the last digit meets value 1844674407370955161 against (max-6)/10 =
  // 1844674407370955160, and the call fails.
  std::uint64_t value = 0;
  for (const char* p = begin; p != end; ++p) {
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// A found text shown in a message: quoted, with quotes, backslashes and controls escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char k_hex[] = "0123456789abcdef";
          out += "\\u00";
          out += k_hex[(c >> 4) & 0xF];
          out += k_hex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string backticked(std::string_view text) { return "`" + std::string(text) + "`"; }

}  // namespace

std::string JsonError::to_string() const {
  // take_error sets both parts. A JsonError built without them prints the bare message.
  if (!line || !column) return message;
  return message + " at line " + std::to_string(*line) + " column " + std::to_string(*column);
}

// The depth budget starts one above k_max_depth because enter fails when its decrement reaches
// zero. So k_max_depth nested arrays or objects pass, and one more fails.
JsonReader::JsonReader(std::string_view text) noexcept
    : m_begin(text.data()), m_pos(text.data()), m_end(text.data() + text.size()), m_depth_left(k_max_depth + 1) {}

// ---- errors ----------------------------------------------------------------

bool JsonReader::fail(const char* at, std::string message) {
  // Only the first failure is kept, so a message recorded while describing a value is not
  // overwritten by the one meant to follow it. Every later call just returns false.
  if (!m_failed) {
    m_failed = true;
    m_error_offset = static_cast<std::size_t>(at - m_begin);
    m_message = std::move(message);
  }
  return false;
}

bool JsonReader::fail_at_next(std::string message) {
  return fail(m_pos < m_end ? m_pos + 1 : m_end, std::move(message));
}

JsonError JsonReader::take_error() const {
  JsonError error;
  error.message = m_failed ? m_message : std::string("no error");
  // Lines are counted only here, on the way out, to keep them off the reading path.
  std::uint64_t line = 1;
  const char* line_start = m_begin;
  const char* const stop = m_begin + m_error_offset;
  for (const char* p = m_begin; p < stop;) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
    if (!nl) break;
    p = static_cast<const char*>(nl) + 1;
    ++line;
    line_start = p;
  }
  error.line = line;
  error.column = static_cast<std::uint64_t>(stop - line_start);
  return error;
}

bool JsonReader::invalid_type(std::string_view expected) {
  std::string found;
  // describe_next consumes the value it names. If it fails, its own message is kept instead. A
  // typical message is: invalid type: string "x", expected i64.
  if (!describe_next(found)) return false;
  return fail_here("invalid type: " + found + ", expected " + std::string(expected));
}

bool JsonReader::invalid_length(std::size_t count, std::string_view expected) {
  return fail_here("invalid length " + std::to_string(count) + ", expected " + std::string(expected));
}

bool JsonReader::missing_field(std::string_view name) { return fail_here("missing field " + backticked(name)); }

bool JsonReader::duplicate_field(std::string_view name) { return fail_here("duplicate field " + backticked(name)); }

// Consumes the next value as far as needed to describe it; arrays and objects are
// described from their first byte and stay unread.
bool JsonReader::describe_next(std::string& found) {
  char next = 0;
  if (!peek(next)) return false;
  switch (next) {
    case 'n':
      if (!literal("null")) return false;
      found = "null";
      return true;
    case 't':
      if (!literal("true")) return false;
      found = "boolean `true`";
      return true;
    case 'f':
      if (!literal("false")) return false;
      found = "boolean `false`";
      return true;
    case '"': {
      ++m_pos;
      std::string_view view;
      if (!string_body(m_scratch, view)) return false;
      found = "string " + quoted(view);
      return true;
    }
    case '[': found = "sequence"; return true;
    case '{': found = "map"; return true;
    default: break;
  }
  if (next == '-' || is_digit(next)) {
    Number n{};
    if (!scan_number(n)) return false;
    std::uint64_t mag = 0;
    const char* digits = n.negative ? n.begin + 1 : n.begin;
    // An integer has no fraction or exponent and fits in u64 when positive, or reaches no lower
    // than -2^63 when negative. Anything else, including 1.0 or 1e2, is described as floating
    // point.
    const bool whole = n.integral && magnitude(digits, n.end, mag) && (!n.negative || mag <= std::uint64_t{1} << 63);
    found = (whole ? "integer " : "floating point ") + backticked(std::string_view(n.begin, n.end - n.begin));
    return true;
  }
  return fail_at_next("expected value");
}

// ---- tokens ----------------------------------------------------------------

bool JsonReader::skip_ws_and_peek(char& next) noexcept {
  while (m_pos < m_end && is_ws(*m_pos)) ++m_pos;
  // Returns false at the end of input without recording an error, so each caller picks its own EOF
  // message.
  if (m_pos == m_end) return false;
  next = *m_pos;
  return true;
}

bool JsonReader::peek(char& next) {
  if (skip_ws_and_peek(next)) return true;
  return fail_here("EOF while parsing a value");
}

bool JsonReader::enter() {
  // A failing enter leaves m_pos on the bracket, and the reported column counts it.
  if (--m_depth_left == 0) return fail_at_next("recursion limit exceeded");
  ++m_pos;
  return true;
}

bool JsonReader::next_element(bool& first, bool& has) {
  char next = 0;
  // `first` lets the leading element come without a comma. An empty list ends at once, and [1,]
  // fails with trailing comma at its closing bracket.
  if (!skip_ws_and_peek(next)) return fail_here("EOF while parsing a list");
  if (next == ']') {
    ++m_pos;
    has = false;
    return true;
  }
  if (first) {
    first = false;
    has = true;
    return true;
  }
  if (next != ',') return fail_at_next("expected `,` or `]`");
  ++m_pos;
  if (!skip_ws_and_peek(next)) return fail_here("EOF while parsing a value");
  if (next == ']') return fail_at_next("trailing comma");
  has = true;
  return true;
}

bool JsonReader::next_key(bool& first, bool& has, std::string_view& key) {
  char next = 0;
  if (!skip_ws_and_peek(next)) return fail_here("EOF while parsing an object");
  if (next == '}') {
    ++m_pos;
    has = false;
    return true;
  }
  if (first) {
    first = false;
  } else {
    if (next != ',') return fail_at_next("expected `,` or `}`");
    ++m_pos;
    if (!skip_ws_and_peek(next)) return fail_here("EOF while parsing a value");
    if (next == '}') return fail_at_next("trailing comma");
  }
  // On success the reader stands just past the key's closing quote. `key` may show m_scratch,
  // which the next string read overwrites, so callers copy it before reading the value.
  if (next != '"') return fail_at_next("key must be a string");
  ++m_pos;
  has = true;
  return string_body(m_scratch, key);
}

bool JsonReader::expect_colon() {
  char next = 0;
  if (!skip_ws_and_peek(next)) return fail_here("EOF while parsing an object");
  if (next != ':') return fail_at_next("expected `:`");
  ++m_pos;
  return true;
}

bool JsonReader::literal(std::string_view word) {
  // Compares byte by byte from the current position. So nul at the end of input fails with EOF,
  // and nulx fails with invalid literal at the x.
  for (const char expected : word) {
    if (m_pos == m_end) return fail_here("EOF while parsing a value");
    if (*m_pos != expected) return fail_at_next("invalid literal");
    ++m_pos;
  }
  return true;
}

// ---- strings ---------------------------------------------------------------

// Reads a string body (the opening quote already consumed) up to and including its
// closing quote. `view` shows the decoded text: the input itself when nothing needed
// decoding, else `scratch`.
bool JsonReader::string_body(std::string& scratch, std::string_view& view) {
  const char* const start = m_pos;
  // `run` marks the start of the input bytes not yet copied. `copied` records whether scratch was
  // cleared for this string, so scratch is cleared only on the first escape or bad byte, never for
  // a plain string.
  const char* run = m_pos;
  bool copied = false;
  auto flush = [&] {
    if (!copied) {
      scratch.clear();
      copied = true;
    }
    scratch.append(run, static_cast<std::size_t>(m_pos - run));
  };
  for (;;) {
    m_pos = skip_plain(m_pos, m_end);
    if (m_pos == m_end) return fail_here("EOF while parsing a string");
    switch (k_string_classes[static_cast<unsigned char>(*m_pos)]) {
      case k_quote:
        if (copied) {
          flush();
          view = scratch;
        } else {
          // Without escapes or bad bytes, the view is the input itself and stays valid as long as
          // the input does.
          view = std::string_view(start, static_cast<std::size_t>(m_pos - start));
        }
        ++m_pos;
        return true;
      case k_backslash:
        // The plain run before the backslash is copied first, so the output keeps the input's
        // order.
        flush();
        ++m_pos;
        if (!escape(scratch)) return false;
        run = m_pos;
        break;
      // The position moves past the control byte so that the reported column counts it.
      case k_control: ++m_pos; return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      default: {
        std::size_t bad = 0;
        const std::size_t length = utf8_sequence(m_pos, m_end, bad);
        if (length != 0) {
          // A valid multibyte sequence stays inside the pending run. It is copied only if a later
          // escape or bad byte forces a copy.
          m_pos += length;
        } else {
          flush();
          scratch += k_replacement;
          m_pos += bad;
          run = m_pos;
        }
        break;
      }
    }
  }
}

bool JsonReader::hex4(std::uint32_t& out) {
  std::uint32_t value = 0;
  // Reads exactly four hex digits, in either case. A fifth digit is left for the string as a plain
  // byte.
  for (int i = 0; i < 4; ++i) {
    if (m_pos == m_end) return fail_here("EOF while parsing a string");
    const char c = *m_pos;
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return fail_at_next("invalid escape");
    }
    value = value * 16 + digit;
    ++m_pos;
  }
  out = value;
  return true;
}

// One escape after its backslash.
bool JsonReader::escape(std::string& out) {
  if (m_pos == m_end) return fail_here("EOF while parsing a string");
  const char c = *m_pos++;
  switch (c) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return fail_here("invalid escape");
  }
  std::uint32_t cp = 0;
  if (!hex4(cp)) return false;
  // A low surrogate with no high one before it becomes U+FFFD instead of an error.
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    out += k_replacement;
    return true;
  }
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // A high surrogate counts only with a low one right after it; otherwise it stands
    // alone and the next escape is read on its own.
    if (m_end - m_pos >= 2 && m_pos[0] == '\\' && m_pos[1] == 'u') {
      const char* const rewind = m_pos;
      m_pos += 2;
      std::uint32_t low = 0;
      // A malformed second escape fails here, just as it would if it were read on its own.
      if (!hex4(low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
      // Not a low surrogate: back to its backslash, so string_body decodes that escape next.
      m_pos = rewind;
    }
    out += k_replacement;
    return true;
  }
  append_utf8(out, cp);
  return true;
}

bool JsonReader::read_text(JsonText& out) {
  char next = 0;
  if (!peek(next)) return false;
  if (next != '"') return invalid_type("a string");
  ++m_pos;
  std::string_view view;
  if (!string_body(m_scratch, view)) return false;
  // string_body points the view at m_scratch only when it decoded. Otherwise the view lies in the
  // input, so comparing the pointers tells the two cases apart.
  if (view.data() == m_scratch.data()) {
    out.in_place = {};
    out.decoded = std::move(m_scratch);
    // Leaves the moved-from m_scratch empty for its next use.
    m_scratch.clear();
  } else {
    out.in_place = view;
    out.decoded.reset();
  }
  return true;
}

bool JsonReader::read_string(std::string& out) {
  JsonText text;
  // A decoded text is moved into `out`, and one shown in place is copied.
  if (!read_text(text)) return false;
  if (text.decoded) {
    out = std::move(*text.decoded);
  } else {
    out.assign(text.in_place);
  }
  return true;
}

// ---- numbers and literals ----------------------------------------------------

bool JsonReader::scan_number(Number& out) {
  // Needs a byte at m_pos; callers peek first. A leading zero may not be followed by digits, and a
  // point or exponent needs a digit after it; either one clears `integral`. Example: 012 fails at
  // the 1, and -.5 fails at the point.
  out.begin = m_pos;
  out.negative = false;
  out.integral = true;
  auto digit_next = [&] { return m_pos < m_end && is_digit(*m_pos); };
  if (*m_pos == '-') {
    out.negative = true;
    ++m_pos;
    if (m_pos == m_end) return fail_here("EOF while parsing a value");
  }
  if (*m_pos == '0') {
    ++m_pos;
    if (digit_next()) return fail_at_next("invalid number");
  } else if (is_digit(*m_pos)) {
    while (digit_next()) ++m_pos;
  } else {
    return fail_at_next("invalid number");
  }
  if (m_pos < m_end && *m_pos == '.') {
    out.integral = false;
    ++m_pos;
    if (m_pos == m_end) return fail_here("EOF while parsing a value");
    if (!digit_next()) return fail_at_next("invalid number");
    while (digit_next()) ++m_pos;
  }
  if (m_pos < m_end && (*m_pos == 'e' || *m_pos == 'E')) {
    out.integral = false;
    ++m_pos;
    if (m_pos < m_end && (*m_pos == '+' || *m_pos == '-')) ++m_pos;
    if (m_pos == m_end) return fail_here("EOF while parsing a value");
    if (!digit_next()) return fail_at_next("invalid number");
    while (digit_next()) ++m_pos;
  }
  // `end` is the first byte after the number, and what follows is not checked here. So 12x ends at
  // the x, and the caller reports what comes next.
  out.end = m_pos;
  return true;
}

bool JsonReader::read_i64(std::int64_t& out) {
  char next = 0;
  if (!peek(next)) return false;
  if (next != '-' && !is_digit(next)) return invalid_type("i64");
  Number n{};
  if (!scan_number(n)) return false;
  const std::string_view text(n.begin, static_cast<std::size_t>(n.end - n.begin));
  if (!n.integral) return fail_here("invalid type: floating point " + backticked(text) + ", expected i64");
  std::uint64_t mag = 0;
  const bool fits = magnitude(n.negative ? n.begin + 1 : n.begin, n.end, mag);
  if (n.negative) {
    if (!fits || mag > std::uint64_t{1} << 63) {
      return fail_here("invalid type: floating point " + backticked(text) + ", expected i64");
    }
    // -2^63 has no positive int64, so it is set directly. Negating any smaller magnitude stays in
    // range.
    out = mag == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(mag);
    return true;
  }
  if (!fits || mag > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return fail_here("invalid value: integer " + backticked(text) + ", expected i64");
  }
  out = static_cast<std::int64_t>(mag);
  return true;
}

bool JsonReader::read_bool(bool& out) {
  char next = 0;
  if (!peek(next)) return false;
  if (next == 't') {
    if (!literal("true")) return false;
    out = true;
    return true;
  }
  if (next == 'f') {
    if (!literal("false")) return false;
    out = false;
    return true;
  }
  return invalid_type("a boolean");
}

bool JsonReader::read_null(bool& was_null) {
  char next = 0;
  if (!peek(next)) return false;
  // Consumes nothing when the next value is not null, so the caller reads that value itself. Only
  // a value starting with n must then be the literal null.
  was_null = next == 'n';
  return !was_null || literal("null");
}

// Integers as nlohmann keeps them: negative ones as int64, others as uint64, and those
// beyond 64 bits, fractions and exponents as double.
bool JsonReader::number_to_json(const Number& n, nlohmann::json& out) {
  if (n.integral) {
    std::uint64_t mag = 0;
    if (magnitude(n.negative ? n.begin + 1 : n.begin, n.end, mag)) {
      if (!n.negative) {
        // Non-negative integers are stored as uint64 even when they would fit int64; 5, for
        // example, is stored unsigned.
        out = mag;
        return true;
      }
      if (mag <= std::uint64_t{1} << 63) {
        out =
            mag == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(mag);
        return true;
      }
    }
  }
  const auto [value, ec] = read_double(std::string_view(n.begin, static_cast<std::size_t>(n.end - n.begin)));
  // Both a range error and an infinite result are treated as overflow or underflow.
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && std::isinf(value))) {
    // Out of range is an overflow when the decimal exponent is positive, else the
    // value is too small to tell from zero.
    const char* p = n.negative ? n.begin + 1 : n.begin;
    // `scale` is the decimal position of the first nonzero digit. In the integer part it counts
    // the digits from that one on; in the fraction it is minus the zeros before it. Example: 1e400
    // has scale 1 and exponent 400, so 401 > 0 and it fails. 0.0001e-400 has scale -3 and exponent
    // -400, so it becomes zero.
    long long scale = 0;
    bool seen_nonzero = false;
    for (; p < n.end && is_digit(*p); ++p) {
      if (*p != '0') seen_nonzero = true;
      if (seen_nonzero) ++scale;
    }
    if (p < n.end && *p == '.') {
      for (++p; p < n.end && is_digit(*p); ++p) {
        if (seen_nonzero) continue;
        if (*p != '0') {
          seen_nonzero = true;
          break;
        }
        --scale;
      }
      while (p < n.end && is_digit(*p)) ++p;
    }
    long long exponent = 0;
    if (p < n.end && (*p == 'e' || *p == 'E')) {
      ++p;
      const bool minus = *p == '-';
      if (*p == '+' || *p == '-') ++p;
      // The exponent is capped so that a long run of digits cannot overflow long long. The cap
      // still lies far beyond a double's range.
      for (; p < n.end; ++p) exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000LL);
      if (minus) exponent = -exponent;
    }
    if (scale + exponent > 0) return fail_here("number out of range");
    // Underflow keeps the sign, so -1e-400 becomes -0.0.
    out = n.negative ? -0.0 : 0.0;
    return true;
  }
  if (ec != std::errc()) return fail_here("invalid number");
  out = value;
  return true;
}

// ---- whole values --------------------------------------------------------------

bool JsonReader::read_value(nlohmann::json& out) {
  char next = 0;
  if (!peek(next)) return false;
  switch (next) {
    case '{': {
      if (!enter()) return false;
      out = nlohmann::json::object();
      auto& object = *out.get_ptr<nlohmann::json::object_t*>();
      bool first = true;
      bool has = false;
      std::string_view key;
      for (;;) {
        if (!next_key(first, has, key)) return false;
        if (!has) break;
        // The key is copied into the map before its value is read, because it may show m_scratch,
        // which reading the value reuses. A repeated name fails at once with duplicate field.
        auto [slot, inserted] = object.try_emplace(std::string(key));
        if (!inserted) return duplicate_field(key);
        if (!expect_colon() || !read_value(slot->second)) return false;
      }
      leave();
      return true;
    }
    case '[': {
      if (!enter()) return false;
      out = nlohmann::json::array();
      auto& array = *out.get_ptr<nlohmann::json::array_t*>();
      bool first = true;
      bool has = false;
      for (;;) {
        if (!next_element(first, has)) return false;
        if (!has) break;
        // Each element is built in place at the back of the array, so nested values are not
        // copied.
        array.emplace_back();
        if (!read_value(array.back())) return false;
      }
      leave();
      return true;
    }
    case '"': {
      ++m_pos;
      out = nlohmann::json::string_t();
      auto& text = *out.get_ptr<nlohmann::json::string_t*>();
      std::string_view view;
      // The string decodes straight into the value's own storage. When it needed no decoding, the
      // view points into the input and is copied instead.
      if (!string_body(text, view)) return false;
      if (view.data() != text.data()) text.assign(view);
      return true;
    }
    case 't':
      if (!literal("true")) return false;
      out = true;
      return true;
    case 'f':
      if (!literal("false")) return false;
      out = false;
      return true;
    case 'n':
      if (!literal("null")) return false;
      out = nullptr;
      return true;
    default: break;
  }
  if (next == '-' || is_digit(next)) {
    Number n{};
    return scan_number(n) && number_to_json(n, out);
  }
  return fail_at_next("expected value");
}


// Objects up to this many members are checked for a repeated name by comparing with each
// name before; larger ones by a hash set.
constexpr std::size_t k_linear_keys = 16;

// Records `key` as the `count`-th name of the open object at `level`; false when the
// object already has it.
bool JsonReader::note_key(std::size_t level, std::size_t count, std::string_view key) {
  // m_key_sets[level] is reused by every object at that depth. Only its first `count` entries
  // belong to the open object; later entries are names left over from an earlier object and are
  // overwritten, not freed.
  auto& keys = m_key_sets[level];
  if (count < k_linear_keys) {
    for (std::size_t i = 0; i < count; ++i) {
      if (keys[i] == key) return false;
    }
    if (keys.size() <= count) {
      keys.emplace_back(key);
    } else {
      // assign copies the name, because `key` may show m_scratch, which the next string read
      // overwrites.
      keys[count].assign(key);
    }
    // At the sixteenth name (count 15), all sixteen are copied into the hash set. From then on the
    // set takes every further name of this object, and the clear drops names left by an earlier
    // object.
    if (count + 1 == k_linear_keys) {
      auto& large = m_large_key_sets[level];
      large.clear();
      large.insert(keys.begin(), keys.end());
    }
    return true;
  }
  return m_large_key_sets[level].emplace(key).second;
}

template <bool Check>
bool JsonReader::pass_value() {
  char next = 0;
  if (!peek(next)) return false;
  switch (next) {
    case '{': {
      if (!enter()) return false;
      // Depth counts arrays too: the outermost value gets level 1, so slot 0 of the key sets stays
      // unused. The sets grow only as deep as objects appear, and they are kept for later objects.
      const auto level = static_cast<std::size_t>(k_max_depth + 1 - m_depth_left);
      if (Check && m_key_sets.size() <= level) {
        m_key_sets.resize(level + 1);
        m_large_key_sets.resize(level + 1);
      }
      std::size_t count = 0;
      bool first = true;
      bool has = false;
      std::string_view key;
      for (;;) {
        if (!next_key(first, has, key)) return false;
        if (!has) break;
        // Only the checking pass tracks names; skipping accepts repeated names.
        if (Check && !note_key(level, count++, key)) return duplicate_field(key);
        if (!expect_colon() || !pass_value<Check>()) return false;
      }
      leave();
      return true;
    }
    case '[': {
      if (!enter()) return false;
      bool first = true;
      bool has = false;
      for (;;) {
        if (!next_element(first, has)) return false;
        if (!has) break;
        if (!pass_value<Check>()) return false;
      }
      leave();
      return true;
    }
    case '"': {
      ++m_pos;
      std::string_view view;
      // The string is still decoded and its escapes and UTF-8 checked, though its text is thrown
      // away.
      return string_body(m_scratch, view);
    }
    case 't': return literal("true");
    case 'f': return literal("false");
    case 'n': return literal("null");
    default: break;
  }
  if (next == '-' || is_digit(next)) {
    Number n{};
    if (!scan_number(n)) return false;
    nlohmann::json scalar;
    // Checking converts the number only to reject one beyond a double's range. Skipping accepts
    // any well-formed number.
    return !Check || number_to_json(n, scalar);
  }
  return fail_at_next("expected value");
}

bool JsonReader::skip_value() { return pass_value<false>(); }

bool JsonReader::check_value() { return pass_value<true>(); }

bool JsonReader::skip_checked() {
  char next = 0;
  // Precondition: the text already passed check_value. Strings are not decoded, and a closing
  // bracket is matched only by depth, not by kind.
  if (!peek(next)) return false;
  // Only strings and brackets matter in a checked text; nothing else is looked at twice.
  // Past the end means the text was not checked.
  const auto past_string = [&](const char* p) -> const char* {
    for (;;) {
      if (p >= m_end) return nullptr;
      p = skip_plain(p, m_end);
      if (p == m_end) return nullptr;
      if (*p == '"') return p + 1;
      // A backslash skips the byte it escapes, so an escaped quote does not end the string.
      // Controls and high bytes need no decoding here.
      p += *p == '\\' ? 2 : 1;
    }
  };
  const char* p = m_pos;
  if (next == '"') {
    p = past_string(p + 1);
    if (p == nullptr) return fail(m_end, "EOF while parsing a string");
    m_pos = p;
    return true;
  }
  if (next != '{' && next != '[') {
    // A number or a literal: up to the next separator.
    while (p < m_end && *p != ',' && *p != ']' && *p != '}' && !is_ws(*p)) ++p;
    m_pos = p;
    return true;
  }
  // Example: [{"a":"]"}] goes to depth 1, then 2. The string with its bracket is passed over
  // whole, then depth falls to 1 and to 0 at the last bracket, where reading stops.
  std::size_t depth = 0;
  while (p < m_end) {
    const char c = *p++;
    if (c == '"') {
      p = past_string(p);
      if (p == nullptr) return fail(m_end, "EOF while parsing a string");
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) {
        m_pos = p;
        return true;
      }
    }
  }
  return fail(m_end, "EOF while parsing a value");
}

// ---- streaming -------------------------------------------------------------------

Result<void, JsonError> JsonReader::begin_array() {
  // Streaming order: begin_array once, then has_next before each element, with that element read
  // in between, until has_next yields false; then finish. The array counts against the depth
  // limit.
  char next = 0;
  if (!peek(next)) return take_error();
  if (next != '[') {
    invalid_type("a sequence");
    return take_error();
  }
  if (!enter()) return take_error();
  // Reset so that the first element needs no comma, even when this reader streamed an array
  // before.
  m_stream_first = true;
  return {};
}

Result<bool, JsonError> JsonReader::has_next() {
  bool has = false;
  if (!next_element(m_stream_first, has)) return take_error();
  // The closing bracket is already consumed. This leave pairs with the enter in begin_array.
  if (!has) leave();
  return has;
}

Result<void, JsonError> JsonReader::finish() {
  char next = 0;
  if (skip_ws_and_peek(next)) {
    fail_at_next("trailing characters");
    return take_error();
  }
  return {};
}

// ---- entry points ----------------------------------------------------------------

Result<nlohmann::json, JsonError> parse_json(std::string_view text) {
  // Reads one whole value into a tree, then requires the rest to be whitespace. Empty text fails
  // with EOF while parsing a value.
  JsonReader reader(text);
  nlohmann::json value;
  if (!reader.read_value(value)) return reader.take_error();
  if (auto end = reader.finish(); !end) return std::move(end).error();
  return value;
}

Result<void, JsonError> check_json(std::string_view text) {
  // Applies the same grammar and checks as parse_json, including duplicate names and number range,
  // without building the value.
  JsonReader reader(text);
  if (!reader.check_value()) return reader.take_error();
  return reader.finish();
}

}  // namespace vaxtel::api

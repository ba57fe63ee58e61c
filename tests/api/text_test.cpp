// The text helpers of the request machinery, reason phrases, and the client error's texts.

#include "api/text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "api/api_error.hpp"
#include "api/status.hpp"
#include "api/upper_case.hpp"

namespace vaxtel::api {
namespace {

// cut_at_char_boundary keeps at most the given number of bytes, backing off to the start of any
// UTF-8 character the limit would split. Texts at or under the limit, including the empty one,
// come back whole.
TEST(CutAtCharBoundaryTest, NeverSplitsACharacter) {
  const std::string ascii(300, 'a');
  EXPECT_EQ(cut_at_char_boundary(ascii, 200), std::string(200, 'a'));
  EXPECT_EQ(cut_at_char_boundary(std::string(200, 'b'), 200), std::string(200, 'b'));
  EXPECT_EQ(cut_at_char_boundary("short", 200), "short");
  EXPECT_EQ(cut_at_char_boundary("", 200), "");
  // "€" (3 bytes) covering bytes 199..201: the cut moves back to byte 199.
  const std::string straddling = std::string(199, 'c') + "€" + std::string(98, 'd');
  EXPECT_EQ(cut_at_char_boundary(straddling, 200), std::string(199, 'c'));
  // A character ending exactly at byte 200 stays.
  const std::string ending = std::string(197, 'e') + "€" + "tail";
  EXPECT_EQ(cut_at_char_boundary(ending, 200), std::string(197, 'e') + "€");
}

TEST(DebugQuotedTest, EscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\0", 1), R"("\0")"},
      {"\x1b\x7f", R"("\u{1b}\u{7f}")"},
      {"\xC2\x85", R"("\u{85}")"},
      {"é '", R"("é '")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(debug_quoted(c.input), c.want);
  }
}

// read_double stands in for std::from_chars over a whole text, so each text must come out
// as from_chars reads it: the same bits, or the same refusal.
TEST(ReadDoubleTest, ReadsEveryTextAsFromCharsReadsItWhole) {
  // 1 followed by 400 zeros overflows a double, while many_digits + "e-400" comes back to 1. Both
  // check that very long digit runs are read exactly rather than cut short.
  const std::string many_digits = "1" + std::string(400, '0');
  const std::vector<std::string> texts = {
      "0", "-0", "1.5", "-2.25", ".5", "5.", "-.5", "1e5", "1E+5", "1e-5", "0.1", "1e23", "9007199254740993",
      "2.2250738585072011e-308", "123456789012345678901234567890", many_digits, "0." + std::string(400, '0') + "1",
      many_digits + "e-400",
      // Out of range either way, and the subnormals strtod flags but from_chars keeps.
      "1e400", "-1e400", "1.7976931348623159e308", "1.7976931348623157e308", "1e-400", "-1e-400",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9e-324", "2.5e-310", "0e-999",
      // Names.
      "inf", "-inf", "INF", "infinity", "-Infinity", "infinit", "nan", "-nan", "NaN", "nan(123)", "nan(", "nanx",
      // What strtod alone would take, and what neither takes.
      "+1", " 1", "\t1", "1 ", "0x10", "-0x1p3", "0X1", "0x", "", "-", ".", "e5", "1e", "1e+", "1.2.3", "--1", "- 1",
      "1,5", std::string("1\0", 2), "\xd9\xa1"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    double want = 0;
    // std::from_chars with the default general format is the reference. It takes no leading "+",
    // whitespace or hex prefix.
    auto [end, want_ec] = std::from_chars(text.data(), text.data() + text.size(), want);
    // from_chars accepts a leading prefix such as the "1" of "1 " or "1,5", so unread bytes are
    // counted as invalid_argument to match read_double's whole-text rule.
    if (want_ec == std::errc() && end != text.data() + text.size()) want_ec = std::errc::invalid_argument;
    const DoubleRead got = read_double(text);
    EXPECT_EQ(got.ec, want_ec);
    // A value is compared only when both calls succeeded; on refusal or out-of-range only the
    // error codes must agree.
    if (want_ec != std::errc() || got.ec != std::errc()) continue;
    // NaNs are compared by isnan alone, since their bits may differ; other values are compared bit
    // for bit, so 0 and -0 are told apart.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got.value)) << got.value;
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got.value), std::bit_cast<std::uint64_t>(want))
          << got.value << " against " << want;
    }
  }
}

// unicode_upper applies the full per-character upper-case mapping, so a character may grow into
// several, as ß becomes SS. Characters without an upper case stay as they are, and bytes that are
// not valid UTF-8, including a truncated lead byte at the end, are copied unchanged.
TEST(UnicodeUpperTest, MapsEachCharacterByTheFullMapping) {
  struct Case {
    std::string name;
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"ASCII", "patch Get-1", "PATCH GET-1"},
      {"empty", "", ""},
      {"Latin-1 letters", "g\xC3\xA9t \xC3\xBF", "G\xC3\x89T \xC5\xB8"},  // é, ÿ
      {"sharp s grows",
       "stra\xC3\x9F"
       "e",
       "STRASSE"},                                                                         // ß
      {"long s and ligature st become ASCII", "po\xC5\xBFt po\xEF\xAC\x86", "POST POST"},  // ſ, ﬆ
      {"every other letter of Latin Extended-A", "\xC4\x81\xC4\x80", "\xC4\x80\xC4\x80"},  // ā Ā
      {"Greek with a three-character mapping", "\xCE\x90", "\xCE\x99\xCC\x88\xCC\x81"},    // ΐ
      {"Cyrillic", "\xD0\xB4", "\xD0\x94"},                                                // д
      {"outside the BMP", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                         // Deseret
      {"no upper case", "\xE2\x82\xAC 7", "\xE2\x82\xAC 7"},                               // €
      {"invalid bytes kept",
       "a\xFF"
       "b\xC3",
       "A\xFF"
       "B\xC3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unicode_upper(c.input), c.want);
  }
}

// status_text gives the code, a space and its registered reason phrase. Unregistered codes inside
// the range (306, 418, 599) and codes outside it (99, 512) all get "<unknown status code>".
TEST(StatusTextTest, UsesTheRegisteredPhraseOrSaysUnknown) {
  struct Case {
    int code;
    std::string want;
  };
  const std::vector<Case> cases = {
      {100, "100 Continue"},
      {200, "200 OK"},
      {204, "204 No Content"},
      {301, "301 Moved Permanently"},
      {401, "401 Unauthorized"},
      {403, "403 Forbidden"},
      {404, "404 Not Found"},
      {422, "422 Unprocessable Content"},
      {429, "429 Too Many Requests"},
      {500, "500 Internal Server Error"},
      {511, "511 Network Authentication Required"},
      {306, "306 <unknown status code>"},
      {418, "418 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {99, "99 <unknown status code>"},
      {512, "512 <unknown status code>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(status_text(c.code), c.want);
  }
}

// A JSON error gains " at line L column C" only when both positions are given. An API error with
// an empty message still ends in ": ", and an invalid id is shown in debug_quoted form.
TEST(ApiErrorTest, ShowsEachKindAsTheUserReadsIt) {
  struct Case {
    ApiError error;
    std::string want;
  };
  const std::vector<Case> cases = {
      {ApiError::http("request to http://x/ failed: boom"), "request to http://x/ failed: boom"},
      {ApiError::from_json({"EOF while parsing a value", 1, 0}), "EOF while parsing a value at line 1 column 0"},
      {ApiError::from_json({"no position", std::nullopt, std::nullopt}), "no position"},
      {ApiError::api(404, "Website not found"), "API error (404 Not Found): Website not found"},
      {ApiError::api(599, ""), "API error (599 <unknown status code>): "},
      {ApiError::not_authenticated(), "Not authenticated"},
      {ApiError::login_failed("bad password"), "Login failed: bad password"},
      {ApiError::unexpected_response("Unknown HTTP method: OPTIONS"),
       "Unexpected response: Unknown HTTP method: OPTIONS"},
      {ApiError::invalid_id(".."), R"(Invalid id: "..")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.error.to_string(), c.want);
  }
}

}  // namespace
}  // namespace vaxtel::api

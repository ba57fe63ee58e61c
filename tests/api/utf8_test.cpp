// The shared UTF-8 helpers: checking, repairing, counting and stepping through texts.

#include "api/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaxtel {
namespace {

const std::string r = "\xEF\xBF\xBD";

struct Utf8Case {
  std::string name;
  std::string input;
  bool valid;
  std::string repaired;  // each maximal ill-formed subpart becomes one U+FFFD
  std::size_t length;    // characters, an ill-formed subpart counting as one
};

const std::vector<Utf8Case> k_cases = {
    {"ascii", "plain", true, "plain", 5},
    {"empty", "", true, "", 0},
    {"two, three and four bytes", "\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80", true, "\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80",
     3},
    {"embedded NUL kept", std::string("a\0b", 3), true, std::string("a\0b", 3), 3},
    {"stray continuation", "a\x80z", false, "a" + r + "z", 3},
    {"invalid leads", "\xFF\xFE", false, r + r, 2},
    {"truncated three-byte before ASCII", "\xE2\x82z", false, r + "z", 2},
    {"truncated at the end", "ok\xe2\x80", false, "ok" + r, 3},
    {"truncated four-byte at the end", "ab\xF0\x9F\x98", false, "ab" + r, 3},
    {"overlong slash", "\xc0\xaf", false, r + r, 2},
    {"overlong three bytes", "\xe0\x80\xaf", false, r + r + r, 3},
    {"surrogate", "\xed\xa0\x80", false, r + r + r, 3},
    {"past U+10FFFF", "\xf4\x90\x80\x80", false, r + r + r + r, 4},
    {"fault after valid text", "\xc3\xa9\x80", false, "\xc3\xa9" + r, 2},
};

TEST(Utf8Test, ChecksRepairsAndCounts) {
  for (const Utf8Case& c : k_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.input), c.valid);
    EXPECT_EQ(to_valid_utf8(c.input), c.repaired);
    EXPECT_EQ(utf8_length(c.input), c.length);
    EXPECT_TRUE(is_valid_utf8(to_valid_utf8(c.input)));
  }
}

// ASCII is passed over eight bytes at a time: a fault or a character of several bytes at
// any place in a word, or in the tail after the last whole word, is still seen.
TEST(Utf8Test, RepairsAtEveryPlaceInLongAsciiRuns) {
  for (std::size_t at = 0; at < 18; ++at) {
    SCOPED_TRACE(at);
    const std::string before(at, 'a');
    const std::string after(17 - at, 'b');
    EXPECT_EQ(to_valid_utf8(before + "\xFF" + after), before + r + after);
    EXPECT_EQ(to_valid_utf8(before + "\xC3\xA9" + after), before + "\xC3\xA9" + after);
    EXPECT_EQ(to_valid_utf8(before + "\xC3" + after), before + r + after);
  }
}

TEST(Utf8Test, PrintableAsciiSeesEveryByteAtEveryPlace) {
  // Eight bytes are checked at once: each byte must count at each place of a word and in
  // the tail after the last whole word, whatever its neighbours.
  struct Byte {
    char value;
    bool printable;
  };
  const std::vector<Byte> bytes = {{'\0', false},   {'\x1F', false}, {' ', true},     {'~', true},
                                   {'\x7F', false}, {'\x80', false}, {'\xFF', false}, {'a', true}};
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const auto& byte : bytes) {
        for (const char fill : {'a', ' ', '~'}) {
          std::string text(length, fill);
          text[at] = byte.value;
          EXPECT_EQ(is_printable_ascii(text), byte.printable) << length << " " << at << " " << int(byte.value);
        }
      }
    }
  }
  EXPECT_TRUE(is_printable_ascii(""));
}

TEST(Utf8Test, StepsDecodeScalarValuesAndAppendRoundTrips) {
  const std::vector<char32_t> values = {0x24, 0xE9, 0x20AC, 0x1F600, 0x10FFFF};
  std::string text;
  for (char32_t v : values) append_utf8(text, v);
  std::string_view rest(text);
  for (char32_t v : values) {
    const Utf8Step step = decode_utf8_step(rest);
    ASSERT_TRUE(step.valid);
    EXPECT_EQ(step.code_point, v);
    rest.remove_prefix(step.length);
  }
  EXPECT_TRUE(rest.empty());
}

}  // namespace
}  // namespace vaxtel

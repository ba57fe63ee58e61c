// Strict base64: the check's verdict and message on each kind of fault, and decoding of
// checked texts, whole or cut between groups.
#include "cli/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/base64_encode.hpp"

namespace vaxtel::cli {
namespace {

// "ok" or the check's message.
std::string verdict(std::string_view text) {
  // A successful check maps to "ok"; otherwise the check's own message text is returned, so cases
  // compare plain strings.
  auto checked = check_base64(text);
  return checked ? "ok" : checked.error();
}

std::string decoded(std::string_view text) {
  // Room is allotted for three bytes per four-character group, the most a group can decode to. The
  // value returned by the decoder is then taken as the length, e.g. "Zg==" allots 3 bytes and
  // keeps 1.
  std::string out(text.size() / 4 * 3, '\0');
  out.resize(decode_base64_groups(text, out.data()));
  return out;
}


TEST(Base64Test, ChecksEachKindOfFaultInOrder) {
  struct Case {
    std::string text;
    std::string want;
  };
  // The cases show the order of the checks. Bad bytes are found first and reported with the byte
  // as a decimal number and its offset, e.g. 195 for a byte above 127. An "=" anywhere but the end
  // counts as a bad byte. Length must be a multiple of four, then padding may be at most two. Last
  // comes a final symbol whose unused bits are not zero.
  const std::vector<Case> cases = {
      {"", "ok"},
      {"Zg==", "ok"},
      {"Zm8=", "ok"},
      {"Zm9vYmFy", "ok"},
      {"+/+/", "ok"},
      {"QUJD\nREVG", "Invalid symbol 10, offset 4."},
      {"QUJDREVG\n", "Invalid symbol 10, offset 8."},
      {"QUJDREVG\r\n", "Invalid symbol 13, offset 8."},
      {" QUJD", "Invalid symbol 32, offset 0."},
      {"QU\tJD", "Invalid symbol 9, offset 2."},
      {"QU-_", "Invalid symbol 45, offset 2."},
      {"QUJD\xC3\xA9", "Invalid symbol 195, offset 4."},
      {std::string("QU\0D", 4), "Invalid symbol 0, offset 2."},
      {"QQ==QUJD", "Invalid symbol 61, offset 2."},
      {"QQ=A", "Invalid symbol 61, offset 2."},
      {"Q=\n=", "Invalid symbol 61, offset 1."},
      {"Q?==", "Invalid symbol 63, offset 1."},
      {"QUJDR", "Invalid input length: 5"},
      {"QUJDR=", "Invalid input length: 6"},
      {"QQ=", "Invalid input length: 3"},
      {"=", "Invalid input length: 1"},
      {"Q===", "Invalid padding"},
      {"====", "Invalid padding"},
      {"QUJD====", "Invalid padding"},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUJ=", "Invalid last symbol 74, offset 2."},
      {"QUJDZm9=", "Invalid last symbol 57, offset 6."},
      {"QB==", "Invalid last symbol 66, offset 1."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(verdict(c.text), c.want);
  }
}

TEST(Base64Test, DecodesTheVectorsOfTheStandard) {
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
  };
  for (const auto& [text, bytes] : vectors) {
    SCOPED_TRACE(text);
    ASSERT_EQ(verdict(text), "ok");
    EXPECT_EQ(decoded(text), bytes);
  }
}

TEST(Base64Test, EveryByteOfEveryLengthRoundTripsWholeOrCutBetweenGroups) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // The 256 byte values are repeated twice over 512 bytes, so a slice may run past 0xFF back into
  // 0x00.
  bytes += bytes;
  std::vector<std::size_t> lengths = {256, 257, 258};
  for (std::size_t length = 0; length <= 70; ++length) lengths.push_back(length);
  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    // Around the wrap from 0xFF to 0x00, or every byte value for the long ones.
    const std::string part = bytes.substr(length <= 70 ? 256 - length / 2 : 0, length);
    const std::string text = test::base64_encode(part);
    ASSERT_EQ(verdict(text), "ok") << text;
    EXPECT_EQ(decoded(text), part);
    // Cuts fall only on multiples of four, so each piece is made of whole groups and only the last
    // one can hold padding. Both pieces must decode to halves that join back into the slice.
    for (std::size_t cut = 4; cut < text.size(); cut += 4) {
      EXPECT_EQ(decoded(text.substr(0, cut)) + decoded(text.substr(cut)), part) << "cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace vaxtel::cli

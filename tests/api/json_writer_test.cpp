// The JSON writers: pretty and compact texts of untyped values, and the pretty text of a
// checked text written without building its value or of a value written in pieces.

#include "api/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/json_reader.hpp"

namespace vaxtel::api {
namespace {

const std::string k_fffd = "\xEF\xBF\xBD";

// What write_pretty_json writes of `text`.
std::string written_pretty(std::string_view text) {
  std::string out;
  write_pretty_json(text, std::make_shared<nlohmann::detail::output_string_adapter<char, std::string>>(out));
  return out;
}

// What write_pretty_value writes of `value`.
std::string written_pretty_value(const nlohmann::json& value) {
  std::string out;
  write_pretty_value(value, std::make_shared<nlohmann::detail::output_string_adapter<char, std::string>>(out));
  return out;
}

// Keeps what a writer hands over and the size of each piece.
struct PieceAdapter final : nlohmann::detail::output_adapter_protocol<char> {
  void write_character(char c) override { write_characters(&c, 1); }
  void write_characters(const char* piece, std::size_t length) override {
    text.append(piece, length);
    sizes.push_back(length);
  }
  std::string text;
  std::vector<std::size_t> sizes;
};

TEST(WritePrettyJsonTest, WritesWhatToPrettyWritesOfTheParsedValue) {
  const std::vector<std::string> texts = {
      R"({"b":[1,{"d":null,"c":"x"}],"a":{},"e":[],"f":-2.5})",
      " \n\t{ \"z\" : [ ] , \"y\" : { } , \"x\" :\r\n[ true , false , null ] }\n ",
      // Names sorted as the decoded names sort, escaped or not, byte order for UTF-8.
      R"({"b":1,"\u0061":2,"\u00e9":3,"\u00e8":4,"Z":5,"":6,"a\"":7})",
      // Strings: every escape, controls written as \u00xx, "/" and DEL bare, surrogates,
      // a lone surrogate and raw invalid UTF-8 replaced.
      R"(["\"\\\/\b\f\n\r\t", "\u0000\u001f\u007f\u00e9\u20ac", "\ud83d\ude00", "\ud800x", "\udc00"])",
      "[\"a\xFF\xC3"
      "b\xE2\x82\", \"\xC3\xA9\xF0\x9F\x98\x80\"]",
      // Numbers as the parse keeps them.
      "[0, -0, 1, -1, 18446744073709551615, 18446744073709551616, -9223372036854775808, "
      "-9223372036854775809, 1.0, 1.5, -0.0, 1e5, 1E+2, 2e-3, 0.1, 1e-400, -1e-400, 123456789012345678901234]",
      // Brackets, quotes and backslashes inside strings of skipped members.
      R"({"b":["]\"}",{"x":"[{\\"}],"a":{"q":"}"}})",
      "\"top\"",
      "12",
      "-3.25",
      "true",
      "null",
      "[]",
      "{}",
      "[[],{},[[]],{\"a\":{}}]",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    auto value = parse_json(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(written_pretty(text), to_pretty(*value));
    EXPECT_EQ(written_pretty_value(*value), to_pretty(*value));
  }
}

TEST(WritePrettyJsonTest, WritesALargeDocumentWhole) {
  // Many times the writer's piece size, escapes and non-ASCII text throughout.
  std::string text = R"({"data":[)";
  for (int i = 0; i < 6000; ++i) {
    if (i > 0) text += ",";
    text += R"({"name":"Site \u00e9 )" + std::to_string(i) + R"(","id":)" + std::to_string(i) +
            R"(,"note":"q\"\n\ud83d\ude00","share":null,"w":)" + std::to_string(i) + ".5}";
  }
  text += R"(],"count":6000})";
  const std::string written = written_pretty(text);
  EXPECT_GT(written.size(), 500'000u);
  const auto value = parse_json(text);
  EXPECT_EQ(written, to_pretty(*value));
  EXPECT_EQ(written_pretty_value(*value), written);
}

TEST(WritePrettyJsonTest, WritesTheDeepestNestingTheReaderTakes) {
  // Each level keeps its members apart while deeper levels are written.
  std::string text;
  for (int i = 0; i < JsonReader::k_max_depth; ++i) text += R"({"a":)";
  text += "1";
  text += std::string(static_cast<std::size_t>(JsonReader::k_max_depth), '}');
  EXPECT_EQ(written_pretty(text), to_pretty(*parse_json(text)));
}

TEST(JsonWriterTest, WritesPrettyAndCompactTexts) {
  auto value = parse_json(R"({"b":[1,{"d":null,"c":"x"}],"a":{},"e":[],"f":-2.5})");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_pretty(*value),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {\n"
            "      \"c\": \"x\",\n"
            "      \"d\": null\n"
            "    }\n"
            "  ],\n"
            "  \"e\": [],\n"
            "  \"f\": -2.5\n"
            "}");
  EXPECT_EQ(to_compact(*value), R"({"a":{},"b":[1,{"c":"x","d":null}],"e":[],"f":-2.5})");
}

TEST(JsonWriterTest, EscapesAndReplacesInvalidUtf8) {
  EXPECT_EQ(to_compact(nlohmann::json("\x01\x1f\"\\\b\f\n\r\t/\xC3\xA9")), R"("\u0001\u001f\"\\\b\f\n\r\t/)"
                                                                           "\xC3\xA9\"");
  EXPECT_EQ(to_compact(nlohmann::json("a\xFF"
                                      "b")),
            "\"a" + k_fffd + "b\"");
  EXPECT_EQ(to_pretty(nlohmann::json{{"k", "\xC0"}}), "{\n  \"k\": \"" + k_fffd + "\"\n}");
}

// Each boundary of the controls a terminal acts on, in a member name, a nested string and a
// member's string, given raw and as an escape: the value and the text are written alike.
TEST(JsonWriterTest, EscapesTheControlsATerminalActsOnFromTheValueAndFromTheText) {
  struct Case {
    std::string name;
    std::string raw;      // the character in UTF-8
    std::string escape;   // how an answer may write it instead
    std::string written;  // how every writer writes it
  };
  const std::vector<Case> cases = {
      {"DEL, as nlohmann writes it", "\x7F", "\\u007F", "\x7F"},
      {"first C1 control", "\xC2\x80", "\\u0080", "\\u0080"},
      {"next line", "\xC2\x85", "\\u0085", "\\u0085"},
      {"CSI", "\xC2\x9B", "\\u009B", "\\u009b"},
      {"last C1 control", "\xC2\x9F", "\\u009F", "\\u009f"},
      {"no-break space after them", "\xC2\xA0", "\\u00A0", "\xC2\xA0"},
      {"paragraph separator before the embeddings", "\xE2\x80\xA9", "\\u2029", "\xE2\x80\xA9"},
      {"first embedding", "\xE2\x80\xAA", "\\u202A", "\\u202a"},
      {"right-to-left override", "\xE2\x80\xAE", "\\u202E", "\\u202e"},
      {"narrow no-break space after them", "\xE2\x80\xAF", "\\u202F", "\xE2\x80\xAF"},
      {"invisible plus before the isolates", "\xE2\x81\xA5", "\\u2065", "\xE2\x81\xA5"},
      {"first isolate", "\xE2\x81\xA6", "\\u2066", "\\u2066"},
      {"last isolate", "\xE2\x81\xA9", "\\u2069", "\\u2069"},
      {"inhibit symmetric swapping after them", "\xE2\x81\xAA", "\\u206A", "\xE2\x81\xAA"},
  };
  const auto document = [](const std::string& c) {
    return R"({"d":")" + c + R"(","a)" + c + R"(b":{"c":["x)" + c + R"("]}})";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& w = c.written;
    const std::string want =
        "{\n  \"a" + w + "b\": {\n    \"c\": [\n      \"x" + w + "\"\n    ]\n  },\n  \"d\": \"" + w + "\"\n}";
    for (const auto& text : {document(c.raw), document(c.escape)}) {
      SCOPED_TRACE(text);
      auto value = parse_json(text);
      ASSERT_TRUE(value);
      const std::string from_value = to_pretty(*value);
      EXPECT_EQ(from_value, want);
      EXPECT_EQ(written_pretty(text), from_value);
      EXPECT_EQ(written_pretty_value(*value), from_value);
    }
  }
  // Typed records are written the same way; request bodies carry the characters as they are.
  EXPECT_EQ(to_pretty(nlohmann::ordered_json{{"z", "\xC2\x85"}, {"a", "\xE2\x81\xA6"}}),
            "{\n  \"z\": \"\\u0085\",\n  \"a\": \"\\u2066\"\n}");
  EXPECT_EQ(to_compact(nlohmann::json{{"a", "\xC2\x85\xE2\x80\xAE"}}), "{\"a\":\"\xC2\x85\xE2\x80\xAE\"}");
}

TEST(EscapeControlsTest, EscapesWhereTheyStandAndKeepsBackACutOffSequence) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;
    std::size_t cut_off;
  };
  const std::vector<Case> cases = {
      {"none", "{\"a\":\"caf\xC3\xA9 \xE2\x80\x94\"}", "{\"a\":\"caf\xC3\xA9 \xE2\x80\x94\"}", 0},
      {"empty", "", "", 0},
      {"alone", "\xC2\x85", "\\u0085", 0},
      {"side by side", "\xE2\x80\xAE\xC2\x9B\xE2\x81\xA9", "\\u202e\\u009b\\u2069", 0},
      {"a two-byte lead at the end",
       "a\xC2\x85"
       "b\xC2",
       "a\\u0085b\xC2", 1},
      {"a three-byte lead at the end", "a\xE2", "a\xE2", 1},
      {"two bytes of three at the end", "a\xE2\x80", "a\xE2\x80", 2},
      {"two bytes of a sequence that is no control", "a\xE2\x82", "a\xE2\x82", 2},
      {"other leads are never kept back", "a\xC3", "a\xC3", 0},
      {"invalid UTF-8 passes unchanged", "\xC2\x41\xE2\x80\x41\xE2\x41\xAE\x85", "\xC2\x41\xE2\x80\x41\xE2\x41\xAE\x85",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    EXPECT_EQ(escape_controls(text), c.cut_off);
    EXPECT_EQ(text, c.want);
  }
}

TEST(EscapeControlsTest, FindsThemAtEveryPlaceOfALongText) {
  // The scan passes over blocks of bytes at a time: a control on either side of any
  // block's edge is still found.
  for (std::size_t at = 0; at < 140; ++at) {
    SCOPED_TRACE(at);
    std::string text = std::string(at, 'a') + "\xE2\x80\xAE" + std::string(70, 'b') + "\xC2\x85";
    EXPECT_EQ(escape_controls(text), 0u);
    EXPECT_EQ(text, std::string(at, 'a') + "\\u202e" + std::string(70, 'b') + "\\u0085");
  }
}

TEST(EscapeControlsTest, APieceCutAnywhereGivesTheWholeTextsEscapes) {
  // As a writer does: escape a piece, write all but what it keeps back, and put that
  // before the next piece.
  const std::string text = "[\"x\xC2\x85y\xE2\x80\xAEz\xE2\x81\xA6\xC2\xA0\xE2\x80\xAF\xC2\x9F\"]";
  std::string whole = text;
  escape_controls(whole);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::string piece = text.substr(0, cut);
    const std::size_t kept = escape_controls(piece);
    std::string written = piece.substr(0, piece.size() - kept);
    std::string rest = piece.substr(piece.size() - kept) + text.substr(cut);
    EXPECT_EQ(escape_controls(rest), 0u);
    written += rest;
    EXPECT_EQ(written, whole);
  }
}

// Both pretty writers, from the text and from the value, hand their text over through one
// writer of escaped pieces.
TEST(WritePrettyJsonTest, EscapesControlsOnBothSidesOfTheWritersPieces) {
  // One string far longer than the 64 KiB pieces the writer hands over, a control every
  // seven bytes: some control lies at every piece's edge, whatever the edges are.
  std::string raw;
  std::string escaped;
  for (int i = 0; i < 12'000; ++i) {
    raw += "ab\xC2\x85\xE2\x80\xAE";
    escaped += "ab\\u0085\\u202e";
  }
  const std::string text = "[\"" + raw + "\",{\"k\":\"" + raw + "\"}]";
  const std::string want = "[\n  \"" + escaped + "\",\n  {\n    \"k\": \"" + escaped + "\"\n  }\n]";
  const auto value = parse_json(text);
  ASSERT_TRUE(value);
  EXPECT_EQ(to_pretty(*value), want);

  auto from_text = std::make_shared<PieceAdapter>();
  write_pretty_json(text, from_text);
  auto from_value = std::make_shared<PieceAdapter>();
  write_pretty_value(*value, from_value);
  for (const auto& written : {from_text, from_value}) {
    EXPECT_EQ(written->text, want);
    // Pieces, never the whole text: each about 64 KiB before its escapes, which double
    // this text.
    EXPECT_GT(written->sizes.size(), 2u);
    EXPECT_LE(*std::max_element(written->sizes.begin(), written->sizes.end()), 2u * 65 * 1024);
  }
}

}  // namespace
}  // namespace vaxtel::api

// The JSON writers: pretty and compact texts of untyped values, and the pretty text of a
// checked text written without building its value.

#include "api/json_writer.hpp"

#include <gtest/gtest.h>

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

TEST(WritePrettyJsonTest, WritesWhatToPrettyWritesOfTheParsedValue) {
  const std::vector<std::string> texts = {
      R"({"b":[1,{"d":null,"c":"x"}],"a":{},"e":[],"f":-2.5})",
      " \n\t{ \"z\" : [ ] , \"y\" : { } , \"x\" :\r\n[ true , false , null ] }\n ",
      // Names sorted as the decoded names sort, escaped or not, byte order for UTF-8.
      R"({"b":1,"\u0061":2,"\u00e9":3,"\u00e8":4,"Z":5,"":6,"a\"":7})",
      // Strings: every escape, controls written as \u00xx, "/" and DEL bare, surrogates,
      // a lone surrogate and raw invalid UTF-8 replaced.
      R"(["\"\\\/\b\f\n\r\t", "\u0000\u001f\u007f\u00e9\u20ac", "\ud83d\ude00", "\ud800x", "\udc00"])",
      "[\"a\xFF\xC3" "b\xE2\x82\", \"\xC3\xA9\xF0\x9F\x98\x80\"]",
      // Numbers as the parse keeps them.
      "[0, -0, 1, -1, 18446744073709551615, 18446744073709551616, -9223372036854775808, "
      "-9223372036854775809, 1.0, 1.5, -0.0, 1e5, 1E+2, 2e-3, 0.1, 1e-400, -1e-400, 123456789012345678901234]",
      // Brackets, quotes and backslashes inside strings of skipped members.
      R"({"b":["]\"}",{"x":"[{\\"}],"a":{"q":"}"}})",
      "\"top\"", "12", "-3.25", "true", "null", "[]", "{}", "[[],{},[[]],{\"a\":{}}]",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    auto value = parse_json(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(written_pretty(text), to_pretty(*value));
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
  EXPECT_EQ(written, to_pretty(*parse_json(text)));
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
  EXPECT_EQ(to_compact(nlohmann::json("\x01\x1f\"\\\b\f\n\r\t/\xC3\xA9")),
            R"("\u0001\u001f\"\\\b\f\n\r\t/)" "\xC3\xA9\"");
  EXPECT_EQ(to_compact(nlohmann::json("a\xFF" "b")), "\"a" + k_fffd + "b\"");
  EXPECT_EQ(to_pretty(nlohmann::json{{"k", "\xC0"}}), "{\n  \"k\": \"" + k_fffd + "\"\n}");
}

}  // namespace
}  // namespace vaxtel::api

// The JSON reader: syntax, strings, numbers, nesting, positions and streaming.

#include "api/json_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/json_records.hpp"
#include "api/json_writer.hpp"
#include "api/stats.hpp"
#include "api/tracking.hpp"
#include "tests/api/decode_helpers.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;
using testing::nested_arrays;

// U+FFFD, the replacement character, in UTF-8. It takes the place of each rejected escape or byte
// sequence.
const std::string k_fffd = "\xEF\xBF\xBD";

// "parsed: " and the compact text on success, or else the error text, so one string comparison
// checks both outcomes.
std::string parse_error(std::string_view text) {
  auto result = parse_json(text);
  if (result) return "parsed: " + to_compact(*result);
  return result.error().to_string();
}

// What check_json says of `text`, in parse_error's words for a text that reads.
std::string check_error(std::string_view text) {
  // check_json only checks the text; on success the compact text is built with parse_json, so both
  // helpers give the same words.
  auto result = check_json(text);
  if (result) return "parsed: " + to_compact(*parse_json(text));
  return result.error().to_string();
}

// The position is added only when line and column are known; with both missing only the message is
// left.
TEST(JsonErrorTest, ShowsPositionOnlyWhenKnown) {
  EXPECT_EQ((JsonError{"boom", std::nullopt, std::nullopt}.to_string()), "boom");
  EXPECT_EQ((JsonError{"boom", 2, 3}.to_string()), "boom at line 2 column 3");
}

TEST(ParseJsonTest, ReadsValidTextsAsUntypedValues) {
  struct Case {
    std::string name;
    std::string input;
    std::string compact;
  };
  // A lone surrogate escape becomes one U+FFFD, and whatever follows it is still read. Bad raw
  // bytes are replaced by rule: an overlong pair gives two U+FFFD, an encoded surrogate three, a
  // sequence above U+10FFFF four, but a cut-off sequence only one. Integers past the unsigned or
  // signed range become doubles, and 1e-400 sinks to a zero that keeps its sign.
  const std::vector<Case> cases = {
      {"object keys sorted, white space around", "  {\"b\":1,\"a\":[true,false,null]} \n",
       R"({"a":[true,false,null],"b":1})"},
      {"nested objects sorted", R"({"z":{"y":1,"x":2},"a":[]})", R"({"a":[],"z":{"x":2,"y":1}})"},
      {"empty containers", " [ { } , [ ] ] ", "[{},[]]"},
      {"simple escapes", R"("a\/b\"\\\b\f\n\r\t\u0001\u001F")", R"("a/b\"\\\b\f\n\r\t\u0001\u001f")"},
      {"unicode escapes and a surrogate pair", R"("\u00e9\ud83d\ude00")", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {"lone high surrogate", R"("\ud800")", "\"" + k_fffd + "\""},
      {"lone low surrogate", R"("\udc00x")", "\"" + k_fffd + "x\""},
      {"high surrogate before a plain escape", R"("\ud800\u0041")", "\"" + k_fffd + "A\""},
      {"high surrogate before a pair", R"("\ud800\ud800\udc00")", "\"" + k_fffd + "\xF0\x90\x80\x80\""},
      {"valid UTF-8 kept", "\"caf\xC3\xA9\"", "\"caf\xC3\xA9\""},
      {"invalid byte replaced",
       "\"a\xFF"
       "b\"",
       "\"a" + k_fffd + "b\""},
      {"stray continuation byte", "\"\x80\"", "\"" + k_fffd + "\""},
      {"overlong encoding", "\"\xC0\xAF\"", "\"" + k_fffd + k_fffd + "\""},
      {"encoded surrogate", "\"\xED\xA0\x80\"", "\"" + k_fffd + k_fffd + k_fffd + "\""},
      {"truncated sequence before the quote", "\"\xF0\x9F\x98\"", "\"" + k_fffd + "\""},
      {"truncated sequence before a letter", "\"\xE2\x82x\"", "\"" + k_fffd + "x\""},
      {"above U+10FFFF", "\"\xF4\x90\x80\x80\"", "\"" + k_fffd + k_fffd + k_fffd + k_fffd + "\""},
      {"invalid UTF-8 in a key", "{\"\xFF\":1}", "{\"" + k_fffd + "\":1}"},
      {"negative zero integer", "-0", "0"},
      {"largest unsigned", "18446744073709551615", "18446744073709551615"},
      {"beyond unsigned becomes double", "18446744073709551616", "1.8446744073709552e+19"},
      {"smallest signed", "-9223372036854775808", "-9223372036854775808"},
      {"below signed becomes double", "-9223372036854775809", "-9.223372036854776e+18"},
      {"exponent", "1.5e2", "150.0"},
      {"tiny number is zero", "1E-400", "0.0"},
      {"tiny negative number", "-1e-400", "-0.0"},
  };
  // On failure the error text is shown, so the broken case is named.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse_json(c.input);
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(to_compact(*result), c.compact);
  }
}

// A non-negative integer is unsigned, a negative one signed, and any fraction or integer overflow
// a float; INT64_MIN is kept exactly, not turned into a double.
TEST(ParseJsonTest, KeepsNumberKindsAsNlohmannDoes) {
  EXPECT_TRUE(parse_json("5")->is_number_unsigned());
  EXPECT_TRUE(parse_json("-5")->is_number_integer());
  EXPECT_FALSE(parse_json("-5")->is_number_unsigned());
  EXPECT_TRUE(parse_json("5.0")->is_number_float());
  EXPECT_TRUE(parse_json("18446744073709551616")->is_number_float());
  EXPECT_EQ(parse_json("-9223372036854775808")->get<std::int64_t>(), INT64_MIN);
}

TEST(ParseJsonTest, RejectsInvalidTextsWithPosition) {
  struct Case {
    std::string name;
    std::string input;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"white space only", "  \n ", "EOF while parsing a value at line 2 column 1"},
      {"trailing comma in array", "[1,]", "trailing comma at line 1 column 4"},
      {"trailing comma in object", R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"missing comma in array", "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"missing comma between strings", R"(["a" "b"])", "expected `,` or `]` at line 1 column 6"},
      {"missing comma in object", R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"key not a string", "{1:2}", "key must be a string at line 1 column 2"},
      {"missing colon", R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"member without value", R"({"a":1,"b"})", "expected `:` at line 1 column 11"},
      {"empty element", "[1,,2]", "expected value at line 1 column 4"},
      {"trailing text after object", R"({"a":1} x)", "trailing characters at line 1 column 9"},
      {"second value", "[1,2]]", "trailing characters at line 1 column 6"},
      {"trailing text on a later line", "[1]\n\n  x", "trailing characters at line 3 column 3"},
      {"leading zero", "01", "invalid number at line 1 column 2"},
      {"leading zero in array", "[01]", "invalid number at line 1 column 3"},
      {"hexadecimal", "0x10", "trailing characters at line 1 column 2"},
      {"minus alone", "-", "EOF while parsing a value at line 1 column 1"},
      {"minus before a letter", "-a", "invalid number at line 1 column 2"},
      {"fraction without digits", "1.x", "invalid number at line 1 column 3"},
      {"exponent without digits", "1e", "EOF while parsing a value at line 1 column 2"},
      {"exponent sign without digits", "1e+", "EOF while parsing a value at line 1 column 3"},
      {"second fraction", "1.5.2", "trailing characters at line 1 column 4"},
      {"plus sign", "+1", "expected value at line 1 column 1"},
      {"bare fraction", ".5", "expected value at line 1 column 1"},
      {"NaN", "NaN", "expected value at line 1 column 1"},
      {"number out of range", "1e400", "number out of range at line 1 column 5"},
      {"cut literal", "tru", "EOF while parsing a value at line 1 column 3"},
      {"wrong literal", "nulx", "invalid literal at line 1 column 4"},
      {"comment", "// c\n1", "expected value at line 1 column 1"},
      {"unterminated string", "\"abc", "EOF while parsing a string at line 1 column 4"},
      {"unterminated after invalid UTF-8", "\"\xFF", "EOF while parsing a string at line 1 column 2"},
      {"control character", "\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"raw tab in string", "\"\t\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"unknown escape", R"("\x")", "invalid escape at line 1 column 3"},
      {"bad hex digit", R"("\u12G4")", "invalid escape at line 1 column 6"},
      {"escape cut by the end", "\"\\", "EOF while parsing a string at line 1 column 2"},
      {"unicode escape cut by the end", "\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"open array", "[", "EOF while parsing a list at line 1 column 1"},
      {"open array after element", "[1,2", "EOF while parsing a list at line 1 column 4"},
      {"open object", "{", "EOF while parsing an object at line 1 column 1"},
      {"open object after key", R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {"open object after colon", R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {"duplicate key", "{\n  \"a\": 1,\n  \"a\": 2\n}", "duplicate field `a` at line 3 column 5"},
      {"duplicate key nested", R"({"a":{"b":1,"b":2}})", "duplicate field `b` at line 1 column 15"},
      {"duplicate key with nulls", R"([{"k":null,"k":null}])", "duplicate field `k` at line 1 column 14"},
  };
  // Each text is checked twice: once by parsing and once by check_json alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_error(c.input), c.error);
    // Checking without building the value fails alike.
    EXPECT_EQ(check_error(c.input), c.error);
  }
}

// The limit is 127 levels. The 128th "[" stands at column 128, which is where the error is
// reported.
TEST(ParseJsonTest, NestsAtMost127Levels) {
  EXPECT_TRUE(parse_json(nested_arrays(127)));
  EXPECT_EQ(parse_error(nested_arrays(128)), "recursion limit exceeded at line 1 column 128");
  EXPECT_TRUE(check_json(nested_arrays(127)));
  EXPECT_EQ(check_error(nested_arrays(128)), "recursion limit exceeded at line 1 column 128");

  // Each level adds the 5 characters {"a":, so in 128 levels the last "{" stands at 127 × 5 + 1 =
  // 636.
  auto nested_objects = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"a":)";
    text += "1";
    text += std::string(static_cast<std::size_t>(depth), '}');
    return text;
  };
  EXPECT_TRUE(parse_json(nested_objects(127)));
  EXPECT_EQ(parse_error(nested_objects(128)), "recursion limit exceeded at line 1 column 636");
  EXPECT_TRUE(check_json(nested_objects(127)));
  EXPECT_EQ(check_error(nested_objects(128)), "recursion limit exceeded at line 1 column 636");

  // Levels left after a closed container are free again.
  std::string siblings = "[";
  siblings += nested_arrays(126);
  siblings += ",";
  siblings += nested_arrays(126);
  siblings += "]";
  // Two branches of 127 levels each (the outer array plus 126) still pass, because the limit is on
  // how deep the text goes at any one point, not on the total count.
  EXPECT_TRUE(parse_json(siblings));
}

// Decoding into a record counts the record's own level and the levels of the members it skips,
// just as the untyped parse does.
TEST(ParseJsonTest, NestingLimitCountsTypedAndSkippedLevels) {
  // The prefix ends at the colon of "extra", so the n-th "[" after it stands at column prefix size
  // + n.
  const std::string stats_prefix = R"({"pageviews":1,"visitors":1,"visits":1,"bounces":0,"totaltime":0,"extra":)";
  // The record is the first level; the skipped member adds the rest.
  EXPECT_EQ(decode_error<WebsiteStats>(stats_prefix + nested_arrays(126) + "}"), "decoded");
  // One more level makes 128, reported at the 127th "[" after the prefix.
  EXPECT_EQ(decode_error<WebsiteStats>(stats_prefix + nested_arrays(127) + "}"),
            "recursion limit exceeded at line 1 column " + std::to_string(stats_prefix.size() + 127));

  // Batch array, item, payload and data object take four levels.
  const std::string batch_prefix = R"([{"payload":{"website":"w","data":{"d":)";
  // The closing braces end data, payload and the item, and the last "]" ends the batch.
  auto batch = [&](int data_depth) { return batch_prefix + nested_arrays(data_depth) + "}}}]"; };
  // 4 + 123 = 127 levels: the batch and item are read by hand with begin_array, has_next and read.
  const std::string fits = batch(123);
  JsonReader ok(fits);
  ASSERT_TRUE(ok.begin_array());
  ASSERT_TRUE(*ok.has_next());
  EXPECT_TRUE(ok.read<SendPayload>());

  // 4 + 124 = 128, reported at the 124th "[" after the prefix.
  const std::string too_deep = batch(124);
  JsonReader deep(too_deep);
  ASSERT_TRUE(deep.begin_array());
  ASSERT_TRUE(*deep.has_next());
  auto item = deep.read<SendPayload>();
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().to_string(),
            "recursion limit exceeded at line 1 column " + std::to_string(batch_prefix.size() + 124));
}

// Streaming goes begin_array, then has_next and read until has_next says false, then finish. An
// item can be an object with a payload, which reads as type "event" when it names none, or a pair
// of type and payload.
TEST(JsonReaderStreamTest, ReadsTopLevelArrayElementByElement) {
  const std::string text =
      "[\n {\"payload\":{\"website\":\"w1\"}},\n [\"pageview\", {\"website\":\"w2\",\"timestamp\":5}]\n]\n";
  JsonReader reader(text);
  ASSERT_TRUE(reader.begin_array());
  std::vector<SendPayload> items;
  for (;;) {
    auto more = reader.has_next();
    ASSERT_TRUE(more) << more.error().to_string();
    if (!*more) break;
    auto item = reader.read<SendPayload>();
    ASSERT_TRUE(item) << item.error().to_string();
    items.push_back(std::move(*item));
  }
  // finish checks that nothing but blanks follows the closing "]".
  ASSERT_TRUE(reader.finish());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].type, "event");
  EXPECT_EQ(items[0].payload.website, "w1");
  EXPECT_EQ(items[1].type, "pageview");
  EXPECT_EQ(items[1].payload.website, "w2");
  EXPECT_EQ(items[1].payload.timestamp, 5);
}

// Each stage reports its own failure: begin_array a value that is no array, read a bad item,
// has_next bad text between items, and finish text after the array.
TEST(JsonReaderStreamTest, ReportsWhereStreamingStopped) {
  {
    JsonReader reader("[]");
    ASSERT_TRUE(reader.begin_array());
    EXPECT_FALSE(*reader.has_next());
    EXPECT_TRUE(reader.finish());
  }
  {
    JsonReader reader(" {}");
    auto begun = reader.begin_array();
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error().to_string(), "invalid type: map, expected a sequence at line 1 column 1");
  }
  {
    JsonReader reader("[{\"payload\":{\"website\":\"a\"}},\n{\"payload\":{}}]");
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(*reader.has_next());
    ASSERT_TRUE(reader.read<SendPayload>());
    ASSERT_TRUE(*reader.has_next());
    auto second = reader.read<SendPayload>();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().to_string(), "missing field `website` at line 2 column 13");
  }
  {
    JsonReader reader("[{\"payload\":{\"website\":\"a\"}} x]");
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(*reader.has_next());
    ASSERT_TRUE(reader.read<SendPayload>());
    auto more = reader.has_next();
    ASSERT_FALSE(more);
    // The junk after the first item is found by has_next, not by the read before it.
    EXPECT_EQ(more.error().to_string(), "expected `,` or `]` at line 1 column 30");
  }
  {
    JsonReader reader("[] x");
    ASSERT_TRUE(reader.begin_array());
    EXPECT_FALSE(*reader.has_next());
    auto end = reader.finish();
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().to_string(), "trailing characters at line 1 column 4");
  }
}

// on_unknown_member is told the record's type name and the member's name each time a typed read
// skips a member. A name repeated in the text is told once for each time it occurs, as with x
// here.
TEST(JsonReaderStreamTest, TellsOfEachMemberARecordSkips) {
  // Names with escapes arrive decoded; members inside untyped values and positional
  // records are no record's members.
  const std::string text = R"([{"x":1,"payload":{"website":"w","ti\u0074el":[{"deep":1}],"data":{"inner":2}},"x":3},)"
                           R"(["event",["w",null,null,null,null,null,null,null,null,{"k":1},null,null]]])";
  JsonReader reader(text);
  std::vector<std::string> told;
  // The callback is set before reading starts, so it also sees the members of the first item.
  reader.on_unknown_member([&](std::string_view record, std::string_view member) {
    told.push_back(std::string(record) + "." + std::string(member));
  });
  ASSERT_TRUE(reader.begin_array());
  for (;;) {
    auto more = reader.has_next();
    ASSERT_TRUE(more) << more.error().to_string();
    if (!*more) break;
    ASSERT_TRUE(reader.read<SendPayload>());
  }
  ASSERT_TRUE(reader.finish());
  // "deep", "inner" and the {"k":1} inside the positional payload are no record's members, so they
  // are not told.
  EXPECT_EQ(told, (std::vector<std::string>{"SendPayload.x", "EventPayload.titel", "SendPayload.x"}));
}

TEST(CheckJsonTest, FindsANameGivenTwiceInObjectsOfAnySize) {
  // Objects of many members are checked another way than small ones; both must agree
  // with the parse, at the same place.
  auto object = [](int members, int repeat_of, int repeat_at) {
    std::string text = "{";
    for (int i = 0; i < members; ++i) {
      if (i > 0) text += ",";
      const int name = i == repeat_at ? repeat_of : i;
      text += "\"k" + std::to_string(name) + "\":" + std::to_string(i);
    }
    return text + "}";
  };
  const std::vector<std::string> texts = {
      object(40, -1, -1),  // all distinct
      object(40, 3, 30),
      object(40, 29, 30),
      object(17, 15, 16),
      object(16, 0, 15),
      object(17, 0, 16),
      R"({"a":1,"\u0061":2})",                     // the same name once decoded
      R"([{"a":1},{"a":2}])",                      // siblings keep their own names
      R"({"x":{"a":1,"b":{"a":2}},"a":3,"b":4})",  // so do nested objects
      R"({"x":{"a":1},"y":{"a":1,"a":2}})",
  };
  // Sizes 16, 17 and 40 and repeats at the first, middle and last places cover both ways of
  // checking.
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(check_error(text), parse_error(text));
  }
  // Members k0 to k29, with their commas and the opening brace, fill 250 characters. The 30th
  // member's comma takes column 251, and its key "k3" ends with its closing quote at column 255.
  EXPECT_EQ(check_error(object(40, 3, 30)), "duplicate field `k3` at line 1 column 255");
}

// skip_checked must stop at the same offset as skip_value on texts already known to be valid. Each
// text goes on past its first value, so both must stop right after that value.
TEST(SkipCheckedTest, StopsWhereSkipValueStops) {
  const std::vector<std::string> texts = {
      R"({"a":[1,"]",{"b":"}\"{"}],"c":"\\"} ,1)",
      R"(["\\\"[", [], {}] ]])",
      R"("a\"b" x)",
      "123.5e3,",
      "true]",
      "null}",
      "-0 ",
      "\"caf\xC3\xA9\\u00e9\"",
      R"({"":""})",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    JsonReader skipped(text);
    JsonReader checked(text);
    ASSERT_TRUE(skipped.skip_value());
    ASSERT_TRUE(checked.skip_checked());
    EXPECT_EQ(checked.offset(), skipped.offset());
  }
  // A text that was never checked must not lead it past its end.
  for (const std::string text : {"\"ab\\", "[\"a\\", "[[1,2]", "{\"a\":\"", "\""}) {
    SCOPED_TRACE(text);
    JsonReader reader(text);
    // Each of these texts ends inside a string or a container, and skip_checked must report
    // failure.
    EXPECT_FALSE(reader.skip_checked());
  }
}

// Strings are scanned eight bytes at a time: every byte, at every place in a word and in
// the tail after the last whole word, must end the plain run exactly when it should.
TEST(JsonStringScanTest, EveryByteAtEveryPlaceIsSeen) {
  // Before, the byte and after always make 18 bytes: two whole 8-byte words and a 2-byte tail.
  // Moving `at` from 0 to 17 puts the byte at every place in each of them.
  for (std::size_t at = 0; at < 18; ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      // A quote or a backslash would end the string or begin an escape; they are tested on their
      // own below.
      if (byte == '"' || byte == '\\') continue;
      SCOPED_TRACE("byte " + std::to_string(byte) + " at " + std::to_string(at));
      const std::string before(at, 'a');
      const std::string after(17 - at, 'b');
      auto read = decode<std::string>("\"" + before + static_cast<char>(byte) + after + "\"");
      // Below 0x20 the byte is refused as a control character, up to 0x7F it is kept, and from
      // 0x80 on it is replaced by U+FFFD.
      if (byte < 0x20) {
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, "control character (\\u0000-\\u001F) found while parsing a string");
      } else if (byte < 0x80) {
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_EQ(*read, before + static_cast<char>(byte) + after);
      } else {
        // A lone byte from 0x80 is no UTF-8.
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_EQ(*read, before + k_fffd + after);
      }
    }
  }
}

TEST(JsonStringScanTest, QuotesAndEscapesAtEveryPlace) {
  for (std::size_t at = 0; at < 18; ++at) {
    SCOPED_TRACE("at " + std::to_string(at));
    const std::string before(at, 'a');
    EXPECT_EQ(decode<std::string>("\"" + before + "\"").value(), before);
    // The quote at each place must end the string. The x then stands at column at + 3, after the
    // opening quote, `at` letters and the closing quote.
    EXPECT_EQ(parse_error("\"" + before + "\"x\""), "trailing characters at line 1 column " + std::to_string(at + 3));
    EXPECT_EQ(decode<std::string>("\"" + before + "\\/" + before + "\"").value(), before + "/" + before);
    EXPECT_EQ(decode<std::string>("\"" + before + "\xC3\xA9\"").value(), before + "\xC3\xA9");
  }
}

// read_text reads a plain string as a view into the input itself; only text that needs decoding is
// copied.
TEST(JsonTextTest, ReadsInPlaceUnlessTheTextNeedsDecoding) {
  const std::string plain = "{\"zip\":\"" + std::string(1000, 'Q') + "\"}";
  JsonReader reader(plain);
  bool first = true;
  bool has = false;
  std::string_view key;
  // enter opens the object, next_key reads "zip" and expect_colon passes the colon, which leaves
  // the reader at the string value.
  ASSERT_TRUE(reader.enter() && reader.next_key(first, has, key) && reader.expect_colon());
  JsonText text;
  ASSERT_TRUE(reader.read_text(text));
  EXPECT_FALSE(text.decoded);
  // 8 is the length of {"zip":", so the view begins at the first Q.
  EXPECT_EQ(text.in_place.data(), plain.data() + 8) << "the input itself, not a copy";
  EXPECT_EQ(text.view(), std::string(1000, 'Q'));

  struct Case {
    std::string name;
    std::string input;
    std::string want;
  };
  // Each of these needs a change to its bytes, so each must be read as a decoded copy.
  const std::vector<Case> decoded = {
      {"an escaped solidus", R"("a\/b")", "a/b"},
      {"a unicode escape", R"("\u0041")", "A"},
      {"invalid UTF-8", "\"a\xFF\"", "a" + k_fffd},
  };
  for (const auto& c : decoded) {
    SCOPED_TRACE(c.name);
    JsonReader one(c.input);
    JsonText got;
    // On failure, the reader's stored error is shown.
    ASSERT_TRUE(one.read_text(got)) << one.take_error().to_string();
    ASSERT_TRUE(got.decoded);
    EXPECT_EQ(got.view(), c.want);
  }

  // As a decode target, JsonText refuses a value that is no string and a string cut off by the end
  // of the text.
  EXPECT_EQ(decode_error<JsonText>("null"), "invalid type: null, expected a string at line 1 column 4");
  EXPECT_EQ(decode_error<JsonText>("\"a"), "EOF while parsing a string at line 1 column 2");
}

}  // namespace
}  // namespace vaxtel::api

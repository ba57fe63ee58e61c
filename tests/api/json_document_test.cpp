// Answers kept as their text: the whole-answer check, the rows and members found in
// place, the element walk and the strings read from the text.

#include "api/json_document.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/json_reader.hpp"

namespace vaxtel::api {
namespace {

using nlohmann::json;

// Reads `text` into a document, reporting a parse failure as a test failure with the parser's
// message.
JsonDocument document(std::string text) {
  auto doc = JsonDocument::from_body(std::move(text));
  if (!doc) ADD_FAILURE() << "not a document: " << doc.error().to_string();
  return std::move(*doc);
}

// Each text is one the parse refuses: empty, a name given twice, a trailing comma, text after the
// value, a number out of range and an unknown escape. The document must refuse it with exactly the
// text of parse_json's error.
TEST(JsonDocumentTest, RefusesWhatTheParseRefusesWithItsError) {
  for (const std::string text : {"", "{\"a\":1,\"a\":2}", "[1,]", "{\"a\":1} x", "1e400", "[\"\\x\"]"}) {
    SCOPED_TRACE(text);
    auto doc = JsonDocument::from_body(text);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().to_string(), parse_json(text).error().to_string());
  }
  // Blanks around the value are allowed; the value equals a fresh parse of the document's text.
  const auto doc = document(" {\"b\":[1,2],\"a\":\"x\"} ");
  EXPECT_EQ(doc.value(), *parse_json(doc.text()));
  EXPECT_TRUE(doc.is_object());
  EXPECT_FALSE(doc.is_array());
}

// rows() finds the array a list answer carries: the top-level value when it is an array, or else
// the array in a top-level "data" member. Anything else has no rows.
TEST(JsonDocumentTest, RowsAreABareArrayOrTheDataArray) {
  struct Case {
    std::string name;
    std::string answer;
    // An existing rule, with more to it: the expected text is the array alone, without the blanks
    // around it.
    std::optional<std::string> want;  // the rows' text; nullopt for none
  };
  const std::vector<Case> cases = {
      {"bare array", R"([{"a":1}])", R"([{"a":1}])"},
      {"bare array within blanks", " \n[1, 2]\t\r\n", "[1, 2]"},
      {"empty bare array", "[]", "[]"},
      {"data array", R"({"data":[1,2],"count":2})", "[1,2]"},
      {"data array with blanks, last", R"({"count":2, "data" :  [ 1 , {"data":[]} ] })", R"([ 1 , {"data":[]} ])"},
      {"data under an escaped name", R"({"d\u0061ta":[3]})", "[3]"},
      {"data that is no array", R"({"data":{"a":[1]}})", std::nullopt},
      {"data that is null", R"({"data":null})", std::nullopt},
      {"object without data", R"({"items":[1],"nested":{"data":[2]}})", std::nullopt},
      {"scalar", "3", std::nullopt},
      {"string", R"("[1]")", std::nullopt},
      {"null", "null", std::nullopt},
  };
  // Cases cover blanks around a bare array, "data" as the last member, a name written with an
  // escape, a "data" that is an object or null, and a "data" found only in a nested object, which
  // does not count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto doc = document(c.answer);
    // The rows are found in place: rows->text is a view of the array's own text.
    const auto rows = doc.rows();
    if (!c.want) {
      EXPECT_FALSE(rows);
      continue;
    }
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->text, *c.want);
  }
}

TEST(JsonDocumentTest, MembersAreTheTopLevelOnes) {
  const auto doc = document(R"({"data":[{"count":9}],"count":20000,"page":{"n":1},"e\u0301":"x"})");
  EXPECT_EQ(doc.member("count"), json(20000));
  EXPECT_EQ(doc.member("page"), json::parse(R"({"n":1})"));
  EXPECT_EQ(doc.member("e\xCC\x81"), json("x"));
  EXPECT_EQ(doc.member("n"), std::nullopt);
  EXPECT_EQ(document("[1]").member("count"), std::nullopt);
  EXPECT_EQ(document("7").member("count"), std::nullopt);
}

// The places a document finds must stay valid in a copy and after a move. With a short text, a
// move copies the characters to new storage, so views into the old storage would be left behind.
TEST(JsonDocumentTest, FoundPlacesSurviveACopyAndAMove) {
  // A short text lives inside the string itself, so it moves with the document.
  auto first = document(R"({"data":[1]})");
  ASSERT_TRUE(first.rows());
  const JsonDocument copy = first;
  JsonDocument moved = std::move(first);
  // The cast gives both pointers one type, so the braced list has a single element type.
  for (const JsonDocument* doc : {&copy, static_cast<const JsonDocument*>(&moved)}) {
    const auto rows = doc->rows();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->text, "[1]");
    // The rows must point into this document's own text: 8 is the length of {"data":, where the
    // array begins.
    EXPECT_EQ(rows->text.data(), doc->text().data() + 8);
  }
}

TEST(ForEachElementTest, FindsEveryElementsMembersInPlace) {
  const std::string text =
      R"({"data":[{"id":"a","n":1,"o":{"x":[1,"]"]}}, 5, "s", null, {"n\u0061me":"\u00e9","e":{}}, {}, [1,{"id":"z"}]]})";
  const auto doc = document(text);
  const auto rows = doc.rows();
  ASSERT_TRUE(rows);
  // A full parse of the same text gives what each element must equal, index by index.
  const json expected = json::parse(text)["data"];

  std::size_t index = 0;
  for_each_element(*rows, [&](const JsonElement& element) {
    SCOPED_TRACE(index);
    // Guards expected[index] against more elements than the parse found.
    ASSERT_LT(index, expected.size());
    const json& want = expected[index++];
    EXPECT_EQ(element.value(), want);
    EXPECT_EQ(element.is_object(), want.is_object());
    // A value that is not an object has no members; this covers the nested array [1,{"id":"z"}],
    // whose inner "id" is no member of the element.
    if (!want.is_object()) {
      EXPECT_EQ(element.member("id"), std::nullopt);
      return;
    }
    for (const auto& item : want.items()) {
      const auto member = element.member(item.key());
      ASSERT_TRUE(member) << item.key();
      // member() gives the member's text, so it is parsed back before comparing.
      EXPECT_EQ(*parse_json(*member), item.value());
    }
    EXPECT_EQ(element.member("absent"), std::nullopt);
  });
  // Every element the parse found was handed over, none missing.
  EXPECT_EQ(index, expected.size());

  std::size_t none = 0;
  // An array of blanks only has no elements, and the callback never runs.
  for_each_element(JsonArrayText{"[ ]"}, [&](const JsonElement&) { ++none; });
  EXPECT_EQ(none, 0u);
}

// string_value gives a string's content: as a view into the value's own text when it needs no
// change, or as a decoded copy when it has escapes or invalid UTF-8. Valid raw UTF-8 stays in
// place, and a value that is no string gives nothing.
TEST(StringValueTest, ReadsAStringWhereItLiesUnlessItNeedsDecoding) {
  struct Case {
    std::string value;
    std::optional<std::string> want;
    bool in_place;
  };
  const std::vector<Case> cases = {
      {R"("plain text")", "plain text", true},
      {R"("")", "", true},
      {R"("caf\u00e9")", "caf\xC3\xA9", false},
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9", true},
      {R"("a\"b\\c")", "a\"b\\c", false},
      {"\"x\xFFy\"", "x\xEF\xBF\xBDy", false},
      {"12", std::nullopt, false},
      {"null", std::nullopt, false},
      {R"({"a":"b"})", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto text = string_value(c.value);
    if (!c.want) {
      EXPECT_FALSE(text);
      continue;
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(text->view(), *c.want);
    // decoded is false exactly when the content was read in place.
    EXPECT_EQ(!text->decoded, c.in_place);
    if (c.in_place) {
      // The view begins one byte in, just after the opening quote.
      EXPECT_EQ(text->view().data(), c.value.data() + 1);
    }
  }
}

}  // namespace
}  // namespace vaxtel::api

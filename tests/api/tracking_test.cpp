// Tracking records: reading batch items, writing them back compactly, and the send and
// batch answers.

#include "api/tracking.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/api/decode_helpers.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;

// rewritten decodes an item and writes it back, or returns "error: " plus the reader's text, so a
// failed read shows up in the string comparison.
std::string rewritten(std::string_view input) {
  auto item = decode<SendPayload>(input);
  if (!item) return "error: " + item.error().to_string();
  std::string out;
  serialize_send_payload(*item, out);
  return out;
}

// Rules traced by the cases. A missing type becomes "event". Payload members are written in
// declaration order with data's object keys sorted at every depth, and unknown members are dropped
// at both levels. A null member reads as absent and is not written. The array form is [type,
// payload], with a twelve-element payload array in declaration order.
TEST(SendPayloadTest, ReadsItemsAndWritesThemBackCompactly) {
  struct Case {
    std::string name;
    std::string input;
    std::string compact;
  };
  // Escapes are decoded on reading and written back as \" and \n, while é stays raw. An invalid
  // byte becomes the UTF-8 replacement character EF BF BD.
  const std::vector<Case> cases = {
      {"kind defaults to event", R"({"payload":{"website":"w"}})", R"({"type":"event","payload":{"website":"w"}})"},
      {"kind kept as given", R"({"type":"identify","payload":{"name":"n","website":"w"}})",
       R"({"type":"identify","payload":{"website":"w","name":"n"}})"},
      {"every member, declaration order, data sorted, unknown dropped",
       R"({"payload":{"timestamp":-1,"id":"i","data":{"b":2,"a":[1,{"d":1,"c":2}]},"tag":"t","name":"n",)"
       R"("url":"/u","title":"T","screen":"1x1","referrer":"r","language":"en","hostname":"h","website":"w",)"
       R"("extra":1},"type":"event","more":[1]})",
       R"({"type":"event","payload":{"website":"w","hostname":"h","language":"en","referrer":"r","screen":"1x1",)"
       R"("title":"T","url":"/u","name":"n","tag":"t","data":{"a":[1,{"c":2,"d":1}],"b":2},"id":"i","timestamp":-1}})"},
      {"null members left out", R"({"payload":{"website":"w","hostname":null,"data":null,"timestamp":null}})",
       R"({"type":"event","payload":{"website":"w"}})"},
      {"array forms", R"(["event",["w",null,null,null,null,null,"/x",null,null,[1,"a"],null,1700000000000]])",
       R"({"type":"event","payload":{"website":"w","url":"/x","data":[1,"a"],"timestamp":1700000000000}})"},
      {"scalar data kept", R"({"payload":{"website":"w","data":1.5}})",
       R"({"type":"event","payload":{"website":"w","data":1.5}})"},
      {"escapes decoded and written again", R"({"payload":{"website":"w","title":"a\u0022\u00e9\n"}})",
       "{\"type\":\"event\",\"payload\":{\"website\":\"w\",\"title\":\"a\\\"\xC3\xA9\\n\"}}"},
      {"invalid UTF-8 replaced", "{\"payload\":{\"website\":\"w\xFF\"}}",
       "{\"type\":\"event\",\"payload\":{\"website\":\"w\xEF\xBF\xBD\"}}"},
      {"largest timestamp", R"({"payload":{"website":"w","timestamp":9223372036854775807}})",
       R"({"type":"event","payload":{"website":"w","timestamp":9223372036854775807}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rewritten(c.input), c.compact);
  }
}

// Only a missing type takes the default; an explicit null type is a fault. A repeated member is a
// fault even when its second value is null. Columns point at the last character read, as in "name
// twice" at column 43, the end of the second key.
TEST(SendPayloadTest, ReportsFaultsWithTheReadersMessages) {
  struct Case {
    std::string name;
    std::string got;
    std::string error;
  };
  // The length fault for a three-element item is found only at its closing bracket, so the
  // expected column equals the text's full length.
  const std::string long_item = R"(["event",{"website":"w"},3])";
  const std::vector<Case> cases = {
      {"kind null", decode_error<SendPayload>(R"({"type":null,"payload":{"website":"w"}})"),
       "invalid type: null, expected a string at line 1 column 12"},
      {"payload missing", decode_error<SendPayload>(R"({"type":"event"})"),
       "missing field `payload` at line 1 column 16"},
      {"website missing", decode_error<SendPayload>(R"({"payload":{}})"),
       "missing field `website` at line 1 column 13"},
      {"website null", decode_error<SendPayload>(R"({"payload":{"website":null}})"),
       "invalid type: null, expected a string at line 1 column 26"},
      {"timestamp with a fraction", decode_error<SendPayload>(R"({"payload":{"website":"w","timestamp":1.5}})"),
       "invalid type: floating point `1.5`, expected i64 at line 1 column 41"},
      {"timestamp as a string", decode_error<SendPayload>(R"({"payload":{"website":"w","timestamp":"5"}})"),
       "invalid type: string \"5\", expected i64 at line 1 column 41"},
      {"timestamp above the range",
       decode_error<SendPayload>(R"({"payload":{"website":"w","timestamp":9223372036854775808}})"),
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 57"},
      {"title a number", decode_error<SendPayload>(R"({"payload":{"website":"w","title":5}})"),
       "invalid type: integer `5`, expected a string at line 1 column 35"},
      {"kind twice", decode_error<SendPayload>(R"({"type":"a","type":"b"})"),
       "duplicate field `type` at line 1 column 18"},
      {"name twice, second null", decode_error<SendPayload>(R"({"payload":{"website":"w","name":"a","name":null}})"),
       "duplicate field `name` at line 1 column 43"},
      {"empty array", decode_error<SendPayload>("[]"),
       "invalid length 1, expected struct SendPayload with 2 elements at line 1 column 2"},
      {"kind alone", decode_error<SendPayload>(R"(["event"])"),
       "invalid length 1, expected struct SendPayload with 2 elements at line 1 column 9"},
      {"long array", decode_error<SendPayload>(long_item),
       "invalid length 3, expected struct SendPayload with 2 elements at line 1 column " +
           std::to_string(long_item.size())},
      {"kind null in array", decode_error<SendPayload>(R"([null,{"website":"w"}])"),
       "invalid type: null, expected a string at line 1 column 5"},
      {"short payload array", decode_error<SendPayload>(R"(["event",["w"]])"),
       "invalid length 1, expected struct EventPayload with 12 elements at line 1 column 14"},
      {"item a string", decode_error<SendPayload>(R"("x")"),
       "invalid type: string \"x\", expected struct SendPayload at line 1 column 3"},
      {"payload a string", decode_error<SendPayload>(R"({"payload":"w"})"),
       "invalid type: string \"w\", expected struct EventPayload at line 1 column 14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.error);
  }
}

// serialize_send_payload appends to what the string already holds, so items can be joined into a
// batch array. A data member set to JSON null is present and written as "data":null, unlike a null
// read from input.
TEST(SendPayloadTest, SerializeAppendsAndKeepsPresentNullData) {
  SendPayload first;
  first.payload.website = "w1";
  first.payload.data = nlohmann::json(nullptr);
  SendPayload second;
  second.type = "pageview";
  // A lone lead byte in website is replaced with EF BF BD on writing.
  second.payload.website = "w\xC0";
  second.payload.timestamp = -5;

  std::string body = "[";
  serialize_send_payload(first, body);
  body += ",";
  serialize_send_payload(second, body);
  body += "]";
  EXPECT_EQ(body,
            "[{\"type\":\"event\",\"payload\":{\"website\":\"w1\",\"data\":null}},"
            "{\"type\":\"pageview\",\"payload\":{\"website\":\"w\xEF\xBF\xBD\",\"timestamp\":-5}}]");
}

// The item writer escapes texts exactly as the JSON writer does, byte for byte.
TEST(SendPayloadTest, SerializeWritesWhatTheJsonWriterWrites) {
  // All 128 ASCII bytes, including NUL and every control character, go through the escaping in one
  // text.
  std::string every_ascii_byte;
  for (int c = 0; c < 128; ++c) every_ascii_byte += static_cast<char>(c);
  const std::vector<std::string> texts = {
      "",
      every_ascii_byte,
      "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \xC2\x9B",
      "bad \xFF, truncated \xE2\x80, overlong \xC0\xAF, surrogate \xED\xA0\x80 end",
      "\\\"/\u2028",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    SendPayload item;
    item.type = text;
    item.payload.website = text;
    item.payload.title = text;
    item.payload.data = nlohmann::json{{"z", text}, {"a", {1, -2.5, nullptr, true}}};
    // The smallest i64 timestamp checks that the sign and full width are written.
    item.payload.timestamp = std::numeric_limits<std::int64_t>::min();
    // Appended after what `out` holds already.
    std::string written = "[";
    serialize_send_payload(item, written);
    EXPECT_EQ(written.front(), '[');
    // The hand-written serializer must match the generic compact writer with absent members
    // omitted, byte for byte, after the leading "[".
    EXPECT_EQ(written.substr(1), record_to_compact(item, AbsentMembers::omit));
  }
}

// Every member is optional; absent ones print as null. Output order is cache, sessionId, visitId
// whatever the input order, and unknown members are dropped.
TEST(SendResponseTest, ReadsAndPrintsEveryMember) {
  auto empty = decode<SendResponse>("{}");
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(record_to_pretty(*empty), "{\n  \"cache\": null,\n  \"sessionId\": null,\n  \"visitId\": null\n}");

  auto full = decode<SendResponse>(R"({"visitId":"v","cache":"c","sessionId":"s","extra":{"a":1}})");
  ASSERT_TRUE(full) << full.error().to_string();
  EXPECT_EQ(record_to_pretty(*full), "{\n  \"cache\": \"c\",\n  \"sessionId\": \"s\",\n  \"visitId\": \"v\"\n}");

  // The array form needs all three elements, so "[]" fails at its closing bracket.
  EXPECT_EQ(decode_error<SendResponse>("[]"),
            "invalid length 0, expected struct SendResponse with 3 elements at line 1 column 2");
  EXPECT_EQ(decode_error<SendResponse>(R"({"cache":1})"),
            "invalid type: integer `1`, expected a string at line 1 column 10");
}

// All five members are optional. details holds any JSON values, and objects inside it print with
// their keys sorted. The array form is size, processed, errors, details, cache.
TEST(BatchResponseTest, ReadsAndPrintsEveryMember) {
  struct Case {
    std::string name;
    std::string input;
    std::string pretty;
  };
  const std::vector<Case> cases = {
      {"empty object", "{}", R"({
  "size": null,
  "processed": null,
  "errors": null,
  "details": null,
  "cache": null
})"},
      {"all members, empty details, extra member dropped",
       R"({"size":2,"processed":2,"errors":0,"details":[],"cache":"c","took":{"ms":3}})", R"({
  "size": 2,
  "processed": 2,
  "errors": 0,
  "details": [],
  "cache": "c"
})"},
      {"details of any values, objects sorted", R"({"details":[{"b":1,"a":null},"x"],"errors":-1})", R"({
  "size": null,
  "processed": null,
  "errors": -1,
  "details": [
    {
      "a": null,
      "b": 1
    },
    "x"
  ],
  "cache": null
})"},
      {"array form", R"([3,2,1,null,"c"])", R"({
  "size": 3,
  "processed": 2,
  "errors": 1,
  "details": null,
  "cache": "c"
})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = decode<BatchResponse>(c.input);
    ASSERT_TRUE(response) << response.error().to_string();
    EXPECT_EQ(record_to_pretty(*response), c.pretty);
  }
}

// Counters must be JSON integers and details must be an array. Duplicate keys are refused even
// inside details' objects, at the end of the repeated key (column 22).
TEST(BatchResponseTest, RejectsMembersOfTheWrongKind) {
  EXPECT_EQ(decode_error<BatchResponse>(R"({"size":2.0})"),
            "invalid type: floating point `2.0`, expected i64 at line 1 column 11");
  EXPECT_EQ(decode_error<BatchResponse>(R"({"processed":"2"})"),
            "invalid type: string \"2\", expected i64 at line 1 column 16");
  EXPECT_EQ(decode_error<BatchResponse>(R"({"details":{}})"),
            "invalid type: map, expected a sequence at line 1 column 11");
  EXPECT_EQ(decode_error<BatchResponse>(R"({"details":[{"a":1,"a":2}]})"), "duplicate field `a` at line 1 column 22");
  EXPECT_EQ(decode_error<BatchResponse>("[1,2,3,[]]"),
            "invalid length 4, expected struct BatchResponse with 5 elements at line 1 column 10");
}

}  // namespace
}  // namespace vaxtel::api

// Statistics records: reading every form, counters at their limits, the typed pretty
// output and the sorted untyped values.

#include "api/stats.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/api/decode_helpers.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;

// Expected pretty text for the counters 120/40/55/20/3600. Members appear in declaration order,
// not by name, and an absent comparison prints as null. StatsValuesTest below shows the by-name
// order that to_value produces instead.
const std::string k_without_comparison = R"({
  "pageviews": 120,
  "visitors": 40,
  "visits": 55,
  "bounces": 20,
  "totaltime": 3600,
  "comparison": null
})";

// The comparison object is printed nested, with its five counters in the same declaration order as
// the outer record.
const std::string k_with_comparison = R"({
  "pageviews": 10,
  "visitors": 4,
  "visits": 5,
  "bounces": 2,
  "totaltime": 300,
  "comparison": {
    "pageviews": 9,
    "visitors": 3,
    "visits": 4,
    "bounces": 1,
    "totaltime": 250
  }
})";

// Every form of the same record must print the same pretty text. Key order in the input does not
// matter, unknown members such as "extra" are skipped however deeply they nest, and the array form
// may stop after totaltime or carry the comparison as a sixth element (null, an array or an
// object).
TEST(WebsiteStatsTest, ReadsObjectAndArrayForms) {
  struct Case {
    std::string name;
    std::string input;
    std::string pretty;
  };
  const std::vector<Case> cases = {
      {"no comparison", R"({"pageviews":120,"visitors":40,"visits":55,"bounces":20,"totaltime":3600})",
       k_without_comparison},
      {"comparison null, extra figures skipped",
       R"({"totaltime":3600,"bounces":20,"visits":55,"visitors":40,"pageviews":120,"comparison":null,)"
       R"("extra":{"a":[1,2],"b":{"c":null}}})",
       k_without_comparison},
      {"five-element array", "[120, 40, 55, 20, 3600]", k_without_comparison},
      {"six-element array with null", "[120,40,55,20,3600,null]", k_without_comparison},
      {"comparison object",
       R"({"pageviews":10,"visitors":4,"visits":5,"bounces":2,"totaltime":300,)"
       R"("comparison":{"pageviews":9,"visitors":3,"visits":4,"bounces":1,"totaltime":250}})",
       k_with_comparison},
      {"comparison array", "[10,4,5,2,300,[9,3,4,1,250]]", k_with_comparison},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // decode returns either the record or an error, and the ASSERT prints the error's text so a
    // failed case shows the reader's message.
    auto stats = decode<WebsiteStats>(c.input);
    ASSERT_TRUE(stats) << stats.error().to_string();
    EXPECT_EQ(record_to_pretty(*stats), c.pretty);
  }
}

TEST(WebsiteStatsTest, KeepsCountersAtTheirLimitsAndNegative) {
  // The array positions are pageviews, visitors, visits, bounces and totaltime. "-0" reads as
  // integer 0, and both i64 limits survive exactly because they are read as integers, not through
  // a double.
  auto stats = decode<WebsiteStats>("[-1,9223372036854775807,-9223372036854775808,0,-0]");
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(stats->pageviews, -1);
  EXPECT_EQ(stats->visitors, INT64_MAX);
  EXPECT_EQ(stats->visits, INT64_MIN);
  EXPECT_EQ(stats->totaltime, 0);
  EXPECT_EQ(record_to_pretty(*stats), R"({
  "pageviews": -1,
  "visitors": 9223372036854775807,
  "visits": -9223372036854775808,
  "bounces": 0,
  "totaltime": 0,
  "comparison": null
})");
}

// Each message carries the reader's line and column. A column normally points at the last
// character read when the fault was found. For "[10,4,5,2]", which is 10 characters long, column
// 10 is the closing bracket, so the length is judged only once the array ends.
TEST(WebsiteStatsTest, ReportsFaultsWithTheReadersMessages) {
  struct Case {
    std::string name;
    std::string got;
    std::string error;
  };
  // base ends in a comma, so each suffix completes the object. Expected columns are base.size()
  // plus the offset inside the suffix: for "comparison":"x", the key and colon take 13 characters
  // and the string 3, giving base.size() + 16.
  const std::string base = R"({"pageviews":1,"visitors":1,"visits":1,"bounces":0,"totaltime":0,)";
  // Traced columns: a missing field is found at the closing brace (40 for the pageviews case,
  // where only the first missing field in declaration order is named), and a duplicate is found at
  // the end of the repeated key, before its value is read, even when both values are null.
  const std::vector<Case> cases = {
      {"short array", decode_error<WebsiteStats>("[10,4,5,2]"),
       "invalid length 4, expected struct WebsiteStats with 6 elements at line 1 column 10"},
      {"long array", decode_error<WebsiteStats>("[1,2,3,4,5,null,6]"),
       "invalid length 7, expected struct WebsiteStats with 6 elements at line 1 column 18"},
      {"pageviews and visits missing", decode_error<WebsiteStats>(R"({"visitors":1,"bounces":0,"totaltime":0})"),
       "missing field `pageviews` at line 1 column 40"},
      {"comparison a string", decode_error<WebsiteStats>(base + R"("comparison":"x"})"),
       "invalid type: string \"x\", expected struct StatsComparison at line 1 column " +
           std::to_string(base.size() + 16)},
      {"comparison without bounces",
       decode_error<WebsiteStats>(base + R"("comparison":{"pageviews":1,"visitors":1,"visits":1,"totaltime":0}})"),
       "missing field `bounces` at line 1 column " + std::to_string(base.size() + 66)},
      {"comparison null twice", decode_error<WebsiteStats>(base + R"("comparison":null,"comparison":null})"),
       "duplicate field `comparison` at line 1 column " + std::to_string(base.size() + 30)},
      {"short comparison array", decode_error<WebsiteStats>("[1,1,1,0,0,[1]]"),
       "invalid length 1, expected struct StatsComparison with 5 elements at line 1 column 14"},
      {"visits twice", decode_error<WebsiteStats>(R"({"visits":1,"visits":2})"),
       "duplicate field `visits` at line 1 column 20"},
      {"counter 12.0", decode_error<WebsiteStats>(R"({"pageviews":12.0})"),
       "invalid type: floating point `12.0`, expected i64 at line 1 column 17"},
      {"counter as a string", decode_error<WebsiteStats>(R"({"pageviews":"12"})"),
       "invalid type: string \"12\", expected i64 at line 1 column 17"},
      {"counter above the range", decode_error<WebsiteStats>(R"({"pageviews":9223372036854775808})"),
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 32"},
      {"counter below the range", decode_error<WebsiteStats>(R"({"pageviews":-9223372036854775809})"),
       "invalid type: floating point `-9223372036854775809`, expected i64 at line 1 column 33"},
      {"counter null", decode_error<WebsiteStats>(R"({"pageviews":null})"),
       "invalid type: null, expected i64 at line 1 column 17"},
      {"counter an object", decode_error<WebsiteStats>(R"({"pageviews":{}})"),
       "invalid type: map, expected i64 at line 1 column 13"},
      {"null body", decode_error<WebsiteStats>("null"),
       "invalid type: null, expected struct WebsiteStats at line 1 column 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.error);
  }
}

// The one-element array form fills visitors, and the length message uses the singular "1 element"
// here.
TEST(ActiveVisitorsTest, ReadsAndPrints) {
  auto active = decode<ActiveVisitors>("[7]");
  ASSERT_TRUE(active) << active.error().to_string();
  EXPECT_EQ(active->visitors, 7);
  EXPECT_EQ(record_to_pretty(*active), "{\n  \"visitors\": 7\n}");
  EXPECT_EQ(decode_error<ActiveVisitors>("{}"), "missing field `visitors` at line 1 column 2");
  EXPECT_EQ(decode_error<ActiveVisitors>("[]"),
            "invalid length 0, expected struct ActiveVisitors with 1 element at line 1 column 2");
}

TEST(MetricsTest, ReadsListsOfRows) {
  // An empty list decodes and prints as "[]" rather than failing.
  auto empty = decode<std::vector<Metric>>("[]");
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(record_to_pretty(*empty), "[]");

  // Rows may mix the object and array forms; the unknown "z" member is dropped. The compact value
  // keeps x before y because that order is already sorted by name.
  auto rows = decode<std::vector<Metric>>(R"([{"x":"/","y":3,"z":1},["/about",-2]])");
  ASSERT_TRUE(rows) << rows.error().to_string();
  EXPECT_EQ(record_to_pretty(*rows), R"([
  {
    "x": "/",
    "y": 3
  },
  {
    "x": "/about",
    "y": -2
  }
])");
  EXPECT_EQ(to_compact(to_value(*rows)), R"([{"x":"/","y":3},{"x":"/about","y":-2}])");
}

// 300 sibling rows, one object followed by 299 arrays, must all decode. A reader that charged each
// row against the nesting limit, rather than only each open bracket, would refuse this list.
TEST(MetricsTest, LongListsDoNotUseUpTheNestingLimit) {
  std::string text = "[";
  for (int i = 0; i < 300; ++i) text += i == 0 ? R"({"x":"/","y":1})" : R"(,["/",1])";
  text += "]";
  auto rows = decode<std::vector<Metric>>(text);
  ASSERT_TRUE(rows) << rows.error().to_string();
  EXPECT_EQ(rows->size(), 300u);
}

// A paged {"data": …} envelope is refused outright, reported at column 0. An object missing both x
// and y names only x, the first declared member.
TEST(MetricsTest, ReportsFaultsWithEachRecordsTexts) {
  struct Case {
    std::string name;
    std::string got;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"paged envelope", decode_error<std::vector<Metric>>(R"({"data":[]})"),
       "invalid type: map, expected a sequence at line 1 column 0"},
      {"null list", decode_error<std::vector<Metric>>("null"),
       "invalid type: null, expected a sequence at line 1 column 4"},
      {"metric without x", decode_error<std::vector<Metric>>(R"([{"y":5}])"), "missing field `x` at line 1 column 8"},
      {"metric without both", decode_error<std::vector<Metric>>("[{}]"), "missing field `x` at line 1 column 3"},
      {"x null", decode_error<std::vector<Metric>>(R"([{"x":null,"y":5}])"),
       "invalid type: null, expected a string at line 1 column 10"},
      {"metric a number", decode_error<std::vector<Metric>>("[1]"),
       "invalid type: integer `1`, expected struct Metric at line 1 column 2"},
      {"data point short array", decode_error<DataPoint>(R"(["2024-01-01"])"),
       "invalid length 1, expected struct DataPoint with 2 elements at line 1 column 14"},
      {"data point without x", decode_error<DataPoint>(R"({"y":5})"), "missing field `x` at line 1 column 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.error);
  }
}

// Both series are required. An empty sessions list is accepted, and each data point may be an
// object or a two-element array.
TEST(PageviewsResponseTest, ReadsBothSeriesAndPrintsThem) {
  auto response = decode<PageviewsResponse>(
      R"({"pageviews":[{"x":"2024-01-01 00:00:00","y":5},["2024-01-02 00:00:00",7]],"sessions":[]})");
  ASSERT_TRUE(response) << response.error().to_string();
  EXPECT_EQ(record_to_pretty(*response), R"({
  "pageviews": [
    {
      "x": "2024-01-01 00:00:00",
      "y": 5
    },
    {
      "x": "2024-01-02 00:00:00",
      "y": 7
    }
  ],
  "sessions": []
})");

  EXPECT_EQ(decode_error<PageviewsResponse>(R"({"pageviews":[]})"), "missing field `sessions` at line 1 column 16");
  EXPECT_EQ(decode_error<PageviewsResponse>("{}"), "missing field `pageviews` at line 1 column 2");
  EXPECT_EQ(decode_error<PageviewsResponse>(R"({"pageviews":null,"sessions":[]})"),
            "invalid type: null, expected a sequence at line 1 column 17");
  // The fault inside the second data point ["b"] is reported at its closing bracket, column 35 of
  // the whole text.
  EXPECT_EQ(decode_error<PageviewsResponse>(R"({"pageviews":[{"x":"a","y":1},["b"]],"sessions":[]})"),
            "invalid length 1, expected struct DataPoint with 2 elements at line 1 column 35");
}

// to_value orders members by name at every level, unlike record_to_pretty, which keeps declaration
// order (compare k_with_comparison).
TEST(StatsValuesTest, SortMembersByName) {
  auto stats = decode<WebsiteStats>("[10,4,5,2,300,[9,3,4,1,250]]");
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(to_pretty(to_value(*stats)), R"({
  "bounces": 2,
  "comparison": {
    "bounces": 1,
    "pageviews": 9,
    "totaltime": 250,
    "visitors": 3,
    "visits": 4
  },
  "pageviews": 10,
  "totaltime": 300,
  "visitors": 4,
  "visits": 5
})");

  // A default-built record has every counter at 0 and no comparison, as the compact text below
  // shows.
  WebsiteStats negative;
  negative.visits = -3;
  const auto value = to_value(negative);
  EXPECT_EQ(to_compact(value),
            R"({"bounces":0,"comparison":null,"pageviews":0,"totaltime":0,"visitors":0,"visits":-3})");
  // A negative counter must stay an integer in the value, not turn into a floating-point number.
  EXPECT_TRUE(value["visits"].is_number_integer());

  EXPECT_EQ(to_compact(to_value(ActiveVisitors{7})), R"({"visitors":7})");
}

}  // namespace
}  // namespace vaxtel::api

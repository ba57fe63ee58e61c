// Typed values read by their element readers: integers in range, and the errors of a
// value of the wrong kind.

#include "api/json_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/api/decode_helpers.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;

// Each input is decoded as std::int64_t and must give exactly its value: both ends of the signed
// 64-bit range are read without loss, and white space around the number is accepted, as the " 0 "
// case shows.
TEST(TypedValueTest, ReadsSignedIntegersWithinTheirRange) {
  struct Case {
    std::string name;
    std::string input;
    std::int64_t value;
  };
  const std::vector<Case> valid = {
      {"largest", "9223372036854775807", INT64_MAX},
      {"smallest", "-9223372036854775808", INT64_MIN},
      {"negative", "-1", -1},
      {"zero with white space", " 0 ", 0},
  };
  for (const auto& c : valid) {
    SCOPED_TRACE(c.name);
    auto result = decode<std::int64_t>(c.input);
    // ASSERT_TRUE stops the test before a failed result is dereferenced, and prints that result's
    // error text.
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(*result, c.value);
  }
}

// Each case pairs the message expected for a wrongly typed or malformed input with the message
// decode_error actually produced for it. A message names what was found, what was expected and
// where.
TEST(TypedValueTest, RejectsValuesOfTheWrongKind) {
  struct Case {
    std::string name;
    std::string error;
    std::string got;
  };
  // The cases fix these rules. One above INT64_MAX is reported as an out-of-range integer, but one
  // below INT64_MIN is reported as a floating point. A syntax error such as "01" is reported
  // instead of a type error. A scalar's column lies just past its last character: "5.0" gives 3,
  // and "[1,2.5]" gives 6 for its bad element. An array or object is reported at its opening
  // bracket counted from 0, so " {}" gives 1.
  const std::vector<Case> cases = {
      {"one above the signed range", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19",
       decode_error<std::int64_t>("9223372036854775808")},
      {"beyond 64 bits", "invalid value: integer `18446744073709551616`, expected i64 at line 1 column 20",
       decode_error<std::int64_t>("18446744073709551616")},
      {"one below the signed range",
       "invalid type: floating point `-9223372036854775809`, expected i64 at line 1 column 20",
       decode_error<std::int64_t>("-9223372036854775809")},
      {"whole fraction", "invalid type: floating point `5.0`, expected i64 at line 1 column 3",
       decode_error<std::int64_t>("5.0")},
      {"exponent", "invalid type: floating point `1e3`, expected i64 at line 1 column 3",
       decode_error<std::int64_t>("1e3")},
      {"string", "invalid type: string \"12\", expected i64 at line 1 column 4", decode_error<std::int64_t>("\"12\"")},
      {"string with escapes shown escaped", "invalid type: string \"a\\\"b\\n\", expected i64 at line 1 column 8",
       decode_error<std::int64_t>(R"("a\"b\n")")},
      {"null", "invalid type: null, expected i64 at line 1 column 4", decode_error<std::int64_t>("null")},
      {"boolean", "invalid type: boolean `true`, expected i64 at line 1 column 4", decode_error<std::int64_t>("true")},
      {"array", "invalid type: sequence, expected i64 at line 1 column 0", decode_error<std::int64_t>("[]")},
      {"object", "invalid type: map, expected i64 at line 1 column 1", decode_error<std::int64_t>(" {}")},
      {"trailing text", "trailing characters at line 1 column 4", decode_error<std::int64_t>("42 x")},
      {"syntax error wins over type", "invalid number at line 1 column 2", decode_error<std::int64_t>("01")},
      {"integer for a string", "invalid type: integer `5`, expected a string at line 1 column 1",
       decode_error<std::string>("5")},
      {"integer for a boolean", "invalid type: integer `1`, expected a boolean at line 1 column 1",
       decode_error<bool>("1")},
      {"string for a boolean", "invalid type: string \"true\", expected a boolean at line 1 column 6",
       decode_error<bool>("\"true\"")},
      {"object for a list", "invalid type: map, expected a sequence at line 1 column 0",
       decode_error<std::vector<std::int64_t>>("{}")},
      {"null for a list", "invalid type: null, expected a sequence at line 1 column 4",
       decode_error<std::vector<std::int64_t>>("null")},
      {"bad element of a list", "invalid type: floating point `2.5`, expected i64 at line 1 column 6",
       decode_error<std::vector<std::int64_t>>("[1,2.5]")},
  };
  // All decoding happened while the vector was built, so this loop only compares. A mismatch in
  // one case still lets the other cases be checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.error);
  }
}

}  // namespace
}  // namespace vaxtel::api

// Share lookup answer: reading and the pretty output.

#include "api/shares.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/api/decode_helpers.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;

TEST(ShareResponseTest, ReadsAndPrintsBothMembersOnly) {
  auto empty = decode<ShareResponse>("{}");
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(record_to_pretty(*empty), "{\n  \"websiteId\": null,\n  \"token\": null\n}");

  auto full = decode<ShareResponse>(R"({"id":"s1","token":"t","name":"x","websiteId":"w"})");
  ASSERT_TRUE(full) << full.error().to_string();
  EXPECT_EQ(record_to_pretty(*full), "{\n  \"websiteId\": \"w\",\n  \"token\": \"t\"\n}");

  auto array = decode<ShareResponse>(R"(["w",null])");
  ASSERT_TRUE(array) << array.error().to_string();
  EXPECT_EQ(record_to_pretty(*array), "{\n  \"websiteId\": \"w\",\n  \"token\": null\n}");
}

TEST(ShareResponseTest, ReportsFaults) {
  EXPECT_EQ(decode_error<ShareResponse>("[]"),
            "invalid length 0, expected struct ShareResponse with 2 elements at line 1 column 2");
  EXPECT_EQ(decode_error<ShareResponse>(R"({"websiteId":5})"),
            "invalid type: integer `5`, expected a string at line 1 column 14");
  EXPECT_EQ(decode_error<ShareResponse>(R"({"token":"a","token":"b"})"),
            "duplicate field `token` at line 1 column 20");
  EXPECT_EQ(decode_error<ShareResponse>("true"),
            "invalid type: boolean `true`, expected struct ShareResponse at line 1 column 4");
}

}  // namespace
}  // namespace vaxtel::api

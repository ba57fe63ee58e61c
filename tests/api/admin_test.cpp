// Health answer: reading and the pretty output.

#include "admin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_helpers.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;

TEST(HeartbeatResponseTest, ReadsTrueOrFalse) {
  auto up = decode<HeartbeatResponse>(R"({"ok":true,"version":"2"})");
  ASSERT_TRUE(up) << up.error().to_string();
  EXPECT_EQ(heartbeat_response_json(*up), "{\n  \"ok\": true\n}");
  auto down = decode<HeartbeatResponse>("[false]");
  ASSERT_TRUE(down) << down.error().to_string();
  EXPECT_EQ(heartbeat_response_json(*down), "{\n  \"ok\": false\n}");
}

TEST(HeartbeatResponseTest, AcceptsOnlyBooleans) {
  struct Case {
    std::string name;
    std::string got;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty object", decode_error<HeartbeatResponse>("{}"), "missing field `ok` at line 1 column 2"},
      {"string true", decode_error<HeartbeatResponse>(R"({"ok":"true"})"),
       "invalid type: string \"true\", expected a boolean at line 1 column 12"},
      {"number one", decode_error<HeartbeatResponse>(R"({"ok":1})"),
       "invalid type: integer `1`, expected a boolean at line 1 column 7"},
      {"null", decode_error<HeartbeatResponse>(R"({"ok":null})"),
       "invalid type: null, expected a boolean at line 1 column 10"},
      {"empty array", decode_error<HeartbeatResponse>("[]"),
       "invalid length 0, expected struct HeartbeatResponse with 1 element at line 1 column 2"},
      {"null body", decode_error<HeartbeatResponse>("null"),
       "invalid type: null, expected struct HeartbeatResponse at line 1 column 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.error);
  }
}

}  // namespace
}  // namespace vaxtel::api

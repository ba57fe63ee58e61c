// Share lookup answer: reading and the pretty output; a website's share-link calls
// against the loopback server.

#include "api/shares.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/api/decode_helpers.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;

// The record keeps only websiteId and token: unknown members such as id and name are dropped,
// absent ones print as null, and a two-element array fills the members in order.
TEST(ShareResponseTest, ReadsAndPrintsBothMembersOnly) {
  auto empty = decode<ShareResponse>("{}");
  ASSERT_TRUE(empty) << empty.error().to_string();
  // The pretty output always lists websiteId then token, whatever order the input used.
  EXPECT_EQ(record_to_pretty(*empty), "{\n  \"websiteId\": null,\n  \"token\": null\n}");

  auto full = decode<ShareResponse>(R"({"id":"s1","token":"t","name":"x","websiteId":"w"})");
  ASSERT_TRUE(full) << full.error().to_string();
  EXPECT_EQ(record_to_pretty(*full), "{\n  \"websiteId\": \"w\",\n  \"token\": \"t\"\n}");

  auto array = decode<ShareResponse>(R"(["w",null])");
  ASSERT_TRUE(array) << array.error().to_string();
  EXPECT_EQ(record_to_pretty(*array), "{\n  \"websiteId\": \"w\",\n  \"token\": null\n}");
}

// decode_error gives the decoder's message text, which ends with the line and column where reading
// stopped.
TEST(ShareResponseTest, ReportsFaults) {
  EXPECT_EQ(decode_error<ShareResponse>("[]"),
            "invalid length 0, expected struct ShareResponse with 2 elements at line 1 column 2");
  EXPECT_EQ(decode_error<ShareResponse>(R"({"websiteId":5})"),
            "invalid type: integer `5`, expected a string at line 1 column 14");
  EXPECT_EQ(decode_error<ShareResponse>(R"({"token":"a","token":"b"})"), "duplicate field `token` at line 1 column 20");
  // Only an object or an array can decode into this record; a boolean fails at once.
  EXPECT_EQ(decode_error<ShareResponse>("true"),
            "invalid type: boolean `true`, expected struct ShareResponse at line 1 column 4");
}

class ShareCallsTest : public test::FakeServerTest {
 protected:
  // Each share route below demands this key header.
  ApiClient client = new_client_with_api_key(server.url(), "k3y");
};

TEST_F(ShareCallsTest, SendsEachRequestWithTheCredentialAndEncodedIds) {
  // Paging 0 and -3 are sent unchanged, and "/" in the website id becomes %2F.
  server.on("GET", "/api/websites/w%2F1/shares?page=0&pageSize=-3")
      .with_header("x-vaxtel-api-key", "k3y")
      .reply(200, R"({"data":[],"count":0})");
  // The create body holds only the name, escaped as a JSON string.
  server.on("POST", "/api/websites/w%3F1/shares?")
      .with_header("x-vaxtel-api-key", "k3y")
      .with_header("Content-Type", "application/json")
      .with_body("{\"name\":\"Acme \\\"client\\\"\"}")
      .reply(200, R"({"id":"s1"})");
  // A deletion's answer is never read: any 2xx body will do.
  server.on("DELETE", "/api/share/id/s%251?").with_header("x-vaxtel-api-key", "k3y").reply(200, "not json");

  auto listed = send(client, list_shares("w/1", {0, -3}));
  ASSERT_TRUE(listed) << listed.error().to_string();
  EXPECT_EQ(listed->at("count"), 0);
  auto created = send(client, create_share("w?1", "Acme \"client\""));
  ASSERT_TRUE(created) << created.error().to_string();
  EXPECT_EQ(*created, nlohmann::json({{"id", "s1"}}));
  // "%" is itself encoded, so "s%1" becomes s%251; deletion uses the /api/share/id/ path, not the
  // website path.
  auto deleted = send(client, delete_share("s%1"));
  EXPECT_TRUE(deleted) << deleted.error().to_string();
}

// These routes have no "?", so they match any query; the 404 message is appended, and a 403 reads
// "Not authenticated".
TEST_F(ShareCallsTest, DeletionFailsOnAnyOtherStatus) {
  server.on("DELETE", "/api/share/id/s1").reply(404, R"({"message":"Share not found"})");
  server.on("DELETE", "/api/share/id/s2").reply(403);
  auto missing = send(client, delete_share("s1"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "API error (404 Not Found): Share not found");
  auto refused = send(client, delete_share("s2"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Not authenticated");
}

}  // namespace
}  // namespace vaxtel::api

// The replay list request against the loopback server: path with the encoded id, its query
// in order, the credential, any answer shape, and failures.

#include "api/replays.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

class ListReplaysTest : public test::FakeServerTest {
 protected:
  ApiClient client = new_client_with_api_key(server.url(), "k3y");
};

TEST_F(ListReplaysTest, SendsThePairsInOrderWithTheCredential) {
  // Pairs go in the order startAt, endAt, page, pageSize, and pageSize=0 is sent as given rather
  // than replaced by a default.
  server.on("GET", "/api/websites/w1/replays?startAt=1&endAt=2&page=3&pageSize=0")
      .with_header("x-vaxtel-api-key", "k3y")
      .reply(200, R"({"data":[{"id":"r1"}],"count":1})");
  // The second argument holds the time range first, then the paging.
  auto list = send(client, replays("w1", {{"1", "2"}, {3, 0}}));
  ASSERT_TRUE(list) << list.error().to_string();
  EXPECT_EQ(*list, nlohmann::json::parse(R"({"data":[{"id":"r1"}],"count":1})"));
}

// The answer stays untyped JSON, so arrays, null, strings and objects without count all succeed
// unchanged.
TEST_F(ListReplaysTest, TakesAnyJsonAnswerAsIs) {
  const std::vector<std::string> bodies = {"[]", "[1,\"a\"]", "null", "\"text\"", R"({"data":7})"};
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    server.on("GET", "/api/websites/w1/replays").reply(200, body);
    auto list = send(client, replays("w1", {}));
    ASSERT_TRUE(list) << list.error().to_string();
    EXPECT_EQ(*list, nlohmann::json::parse(body));
  }
}

TEST_F(ListReplaysTest, EncodesTheWebsiteIdAndRefusesIdsThatNameNothing) {
  // With default arguments the empty range is still sent (startAt= and endAt=), with page 1 and
  // size 25. The id is encoded as one segment, "/" to %2F and "?" to %3F, so "a/../b?c" cannot
  // reach another path.
  server.on("GET", "/api/websites/a%2F..%2Fb%3Fc/replays?startAt=&endAt=&page=1&pageSize=25").reply(200, "[]");
  EXPECT_TRUE(send(client, replays("a/../b?c", {})));
  // The empty id, "." and ".." are refused as invalid_id before any request is made.
  for (const std::string id : {"", ".", ".."}) {
    SCOPED_TRACE(id);
    auto list = send(client, replays(id, {}));
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().kind, ApiErrorKind::invalid_id);
  }
  // Only the encoded-id request reached the server, which shows the three refused ids sent
  // nothing.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ListReplaysTest, FailsAsTheOtherReadsDo) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"refused", 401, "", "Not authenticated"},
      {"not found", 404, R"({"message":"Website not found"})", "API error (404 Not Found): Website not found"},
      {"empty success", 200, "", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/websites/w1/replays").reply(c.status, c.body);
    auto list = send(client, replays("w1", {}));
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().to_string(), c.text);
  }
}

}  // namespace
}  // namespace vaxtel::api

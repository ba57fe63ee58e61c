// The board requests against the loopback server: paths with encoded ids, the list's query
// pairs in order, documents sent compact with sorted members, a deletion whose answer is
// not read, and ids refused before anything is sent.

#include "api/boards.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

class BoardsCallsTest : public test::FakeServerTest {
 protected:
  ApiClient client = new_client_with_token(server.url(), "t0k");
};

TEST_F(BoardsCallsTest, SendsEachRequestWithTheCredential) {
  const nlohmann::json document = {
      {"name", "B"}, {"description", ""}, {"parameters", {{"rows", nlohmann::json::array()}}}};
  const std::string sent = R"({"description":"","name":"B","parameters":{"rows":[]}})";
  server.on("GET", "/api/boards?page=1&pageSize=25").with_header("Authorization", "Bearer t0k").reply(200, "[]");
  server.on("GET", "/api/boards?page=0&pageSize=-1&query=").reply(200, "{}");
  server.on("GET", "/api/boards/a%2Fb%3F%25?").with_header("Authorization", "Bearer t0k").reply(200, R"({"id":"x"})");
  server.on("POST", "/api/boards?")
      .with_header("Authorization", "Bearer t0k")
      .with_header("Content-Type", "application/json")
      .with_body(sent)
      .reply(200, R"({"id":"b1"})");
  server.on("POST", "/api/boards/b%201?").with_body(sent).reply(200, R"({"id":"b 1"})");
  // The answer's body is not read: a body that is not JSON is no failure.
  server.on("DELETE", "/api/boards/b1?").with_header("Authorization", "Bearer t0k").reply(200, "not json");

  EXPECT_TRUE(send(client, list_boards({})));
  EXPECT_TRUE(send(client, list_boards({{0, -1}, ""})));
  auto got = send(client, get_board("a/b?%"));
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ(*got, nlohmann::json({{"id", "x"}}));
  auto created = send(client, create_board(document));
  ASSERT_TRUE(created) << created.error().to_string();
  EXPECT_EQ(created->at("id"), "b1");
  EXPECT_TRUE(send(client, update_board("b 1", document)));
  auto deleted = send(client, delete_board("b1"));
  EXPECT_TRUE(deleted) << deleted.error().to_string();
}

TEST_F(BoardsCallsTest, RefusesIdsThatAreNoPathSegmentBeforeSending) {
  for (const std::string id : {"", ".", ".."}) {
    SCOPED_TRACE(id);
    auto got = send(client, get_board(id));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, ApiErrorKind::invalid_id);
    EXPECT_FALSE(send(client, update_board(id, nlohmann::json::object())));
    EXPECT_FALSE(send(client, delete_board(id)));
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(BoardsCallsTest, EmptySuccessIsADecodingFailureExceptForADeletion) {
  server.on("GET", "/api/boards/b1").reply(200, "");
  server.on("POST", "/api/boards").reply(201, "");
  server.on("DELETE", "/api/boards/b1").reply(204, "");
  server.on("DELETE", "/api/boards/b2").reply(404, R"({"message":"Board not found"})");

  auto got = send(client, get_board("b1"));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().to_string(), "EOF while parsing a value at line 1 column 0");
  auto created = send(client, create_board(nlohmann::json::object()));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().kind, ApiErrorKind::json);
  EXPECT_TRUE(send(client, delete_board("b1")));
  auto missing = send(client, delete_board("b2"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "API error (404 Not Found): Board not found");
}

}  // namespace
}  // namespace vaxtel::api

// The current user's requests against the loopback server: paths, query pairs in order,
// the password body, the credential, and failures passed on unchanged.

#include "api/me.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

class MeCallsTest : public test::FakeServerTest {
 protected:
  // Every route below demands this key header through with_header, so a request that lacks it
  // finds no matching route.
  ApiClient client = new_client_with_api_key(server.url(), "k3y");
};

TEST_F(MeCallsTest, SendsEachRequestWithTheCredential) {
  // A route ending in "?" requires the request to carry no query string.
  server.on("GET", "/api/me?").with_header("x-vaxtel-api-key", "k3y").reply(200, R"({"id":"u1"})");
  // The exact body fixes the members as currentPassword then newPassword, with quotes escaped and
  // é kept as raw UTF-8.
  server.on("POST", "/api/me/password?")
      .with_header("x-vaxtel-api-key", "k3y")
      .with_header("Content-Type", "application/json")
      .with_body("{\"currentPassword\":\"old \\\"pw\\\"\",\"newPassword\":\"n\xC3\xA9w\"}")
      .reply(200, R"({"ok":true})");
  // Query pairs go in the order page, pageSize, query; in the query value a space becomes "+" and
  // "&" becomes %26.
  server.on("GET", "/api/me/websites?page=2&pageSize=5&query=a+b%26c")
      .with_header("x-vaxtel-api-key", "k3y")
      .reply(200, R"({"data":[],"count":0})");
  // my_teams({}) sends the default paging, page=1 and pageSize=25.
  server.on("GET", "/api/me/teams?page=1&pageSize=25").with_header("x-vaxtel-api-key", "k3y").reply(200, "[]");

  auto me = send(client, api::me());
  ASSERT_TRUE(me) << me.error().to_string();
  EXPECT_EQ(*me, nlohmann::json({{"id", "u1"}}));

  auto changed = send(client, change_my_password("old \"pw\"", "n\xC3\xA9w"));
  ASSERT_TRUE(changed) << changed.error().to_string();
  EXPECT_EQ(*changed, nlohmann::json({{"ok", true}}));

  auto websites = send(client, my_websites({{2, 5}, "a b&c"}));
  ASSERT_TRUE(websites) << websites.error().to_string();
  EXPECT_EQ(websites->at("count"), 0);

  auto teams = send(client, my_teams({}));
  ASSERT_TRUE(teams) << teams.error().to_string();
  EXPECT_TRUE(teams->is_array());
}

TEST_F(MeCallsTest, PassesFailuresOnAsTheClientReportsThem) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;
  };
  // A 401 or 403 reads only "Not authenticated" and drops any message; other statuses read "API
  // error (code reason): message"; a 2xx answer that is not JSON carries the decoder's text.
  const std::vector<Case> cases = {
      {"refused", 401, R"({"message":"expired"})", "Not authenticated"},
      {"forbidden", 403, "", "Not authenticated"},
      {"server message", 500, R"({"message":"db down"})", "API error (500 Internal Server Error): db down"},
      {"empty 2xx", 200, "", "EOF while parsing a value at line 1 column 0"},
      {"not JSON", 200, "<html>", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The route has no "?", so it matches whatever query the request carries.
    server.on("GET", "/api/me").reply(c.status, c.body);
    auto me = send(client, api::me());
    ASSERT_FALSE(me);
    EXPECT_EQ(me.error().to_string(), c.want);
  }
}

}  // namespace
}  // namespace vaxtel::api

// How the HTTP layer holds a body: in the space its answer announced.

#include "api/http.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

// Grown by doubling, a body this size would end in a larger block than it needs.
TEST(HttpBodyTest, ABodyOfAnnouncedLengthTakesExactlyItsSpace) {
  test::FakeServer server;
  std::string body(3'000'001, 'x');
  body.back() = 'y';
  server.on("GET", "/big").reply(200, body);
  HttpClient http(HttpSettings{});
  HttpRequest request;
  request.url = server.url() + "/big";
  std::vector<HttpRequest> one;
  one.push_back(request);
  auto answers = http.perform(std::move(one));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]) << answers[0].error();
  EXPECT_EQ(answers[0]->body, body);
  EXPECT_EQ(answers[0]->body.capacity(), body.size());
  server.verify();
}

}  // namespace
}  // namespace vaxtel::api

// Tracking-pixel request bodies as they are sent: members in order, an absent team or
// change left out, empty texts kept.

#include "api/pixels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaxtel::api {
namespace {

TEST(PixelBodiesTest, WriteTheirMembersInOrderAndLeaveOutAbsentOnes) {
  struct Case {
    std::string name;
    std::string got;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"create without a team", json_text(CreatePixelRequest{"Mail open", "mail-open"}),
       R"({"name":"Mail open","slug":"mail-open"})"},
      {"create with a team and empty texts", json_text(CreatePixelRequest{"", "", "t1"}),
       R"({"name":"","slug":"","teamId":"t1"})"},
      {"update with nothing", json_text(UpdatePixelRequest{}), "{}"},
      {"update with the name alone", json_text(UpdatePixelRequest{.name = "caf\xC3\xA9"}),
       "{\"name\":\"caf\xC3\xA9\"}"},
      {"update with both", json_text(UpdatePixelRequest{"n", "s"}), R"({"name":"n","slug":"s"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

}  // namespace
}  // namespace vaxtel::api

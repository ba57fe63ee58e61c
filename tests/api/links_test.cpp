// Short-link request bodies as they are sent: members in order, an absent team or change
// left out, empty texts kept.

#include "api/links.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaxtel::api {
namespace {

// json_text writes members in declaration order rather than sorted: name, url, slug, then teamId.
// It leaves out members that are absent but keeps empty strings. An update with nothing set
// becomes "{}", and a quote inside a value is escaped.
TEST(LinkBodiesTest, WriteTheirMembersInOrderAndLeaveOutAbsentOnes) {
  struct Case {
    std::string name;
    std::string got;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"create without a team", json_text(CreateLinkRequest{"Promo", "https://ex.test/a?b=1", "promo"}),
       R"({"name":"Promo","url":"https://ex.test/a?b=1","slug":"promo"})"},
      {"create with a team", json_text(CreateLinkRequest{"n", "u", "s", "t1"}),
       R"({"name":"n","url":"u","slug":"s","teamId":"t1"})"},
      {"create with empty texts", json_text(CreateLinkRequest{"", "", "", ""}),
       R"({"name":"","url":"","slug":"","teamId":""})"},
      {"update with nothing", json_text(UpdateLinkRequest{}), "{}"},
      {"update with the slug alone", json_text(UpdateLinkRequest{.slug = "abc"}), R"({"slug":"abc"})"},
      {"update with all", json_text(UpdateLinkRequest{"n", "u\"", "s"}), R"({"name":"n","url":"u\"","slug":"s"})"},
  };
  // SCOPED_TRACE labels each failure with its case name, since every case shares one EXPECT_EQ.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

}  // namespace
}  // namespace vaxtel::api

// The id rule over every call that puts an id in its path: an empty, "." or ".." id
// names nothing, so the call fails with `invalid_id` before anything is logged or sent,
// whichever of its ids it is.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/admin.hpp"
#include "api/boards.hpp"
#include "api/client.hpp"
#include "api/events.hpp"
#include "api/links.hpp"
#include "api/pixels.hpp"
#include "api/replays.hpp"
#include "api/reports.hpp"
#include "api/segments.hpp"
#include "api/sessions.hpp"
#include "api/shares.hpp"
#include "api/stats.hpp"
#include "api/teams.hpp"
#include "api/users.hpp"
#include "api/websites.hpp"
#include "tests/api/log_capture.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api {
namespace {

// A call builder with the id under test in one of its id positions; any other id is a
// good one, so the refusal can only come from the id under test.
// Ids sent in a query or a body (list_reports' website, add_team_member's user) are no
// path segments and not under this rule.
struct IdCall {
  // The trace label: the call's name and, for calls with two ids, which of the two is under test.
  std::string name;
  // Returns only the call's Request, so calls with different answer types fit into one table.
  std::function<Request(std::string_view id)> build;
};

// Built once; each entry passes the id under test in exactly one position.
const std::vector<IdCall>& id_calls() {
  // Calls with two path ids appear twice, once per position, for example "event_data, website" and
  // "event_data, event". Arguments such as unit "day", type "url", timezone "UTC" and the names
  // "x" and "n" are filled in because OtherIdsArePrepared below shows that with a good id every
  // entry prepares; a refusal here can then come only from the id. add_team_member has a team
  // entry only, since its user goes in the body.
  static const std::vector<IdCall> calls = {
      {"get_public_share", [](auto id) { return get_public_share(id).request; }},
      {"get_board", [](auto id) { return get_board(id).request; }},
      {"update_board", [](auto id) { return update_board(id, nlohmann::json::object()).request; }},
      {"delete_board", [](auto id) { return delete_board(id).request; }},
      {"events", [](auto id) { return events(id, {}).request; }},
      {"event_series", [](auto id) { return event_series(id, {.unit = "day"}).request; }},
      {"event_data_events", [](auto id) { return event_data_events(id, {}).request; }},
      {"event_data_fields", [](auto id) { return event_data_fields(id, {}).request; }},
      {"event_data_properties", [](auto id) { return event_data_properties(id, {}).request; }},
      {"event_data_values", [](auto id) { return event_data_values(id, {}).request; }},
      {"event_data_stats", [](auto id) { return event_data_stats(id, {}).request; }},
      {"event_data, website", [](auto id) { return event_data(id, "e1").request; }},
      {"event_data, event", [](auto id) { return event_data("w1", id).request; }},
      {"get_link", [](auto id) { return get_link(id).request; }},
      {"update_link", [](auto id) { return update_link(id, {}).request; }},
      {"delete_link", [](auto id) { return delete_link(id).request; }},
      {"get_pixel", [](auto id) { return get_pixel(id).request; }},
      {"update_pixel", [](auto id) { return update_pixel(id, {}).request; }},
      {"delete_pixel", [](auto id) { return delete_pixel(id).request; }},
      {"replays", [](auto id) { return replays(id, {}).request; }},
      {"get_session_replays, website", [](auto id) { return get_session_replays(id, "s1", {}).request; }},
      {"get_session_replays, session", [](auto id) { return get_session_replays("w1", id, {}).request; }},
      {"get_report", [](auto id) { return get_report(id).request; }},
      {"update_report", [](auto id) { return update_report(id, {.name = "x"}).request; }},
      {"delete_report", [](auto id) { return delete_report(id).request; }},
      {"execute_report", [](auto id) { return execute_report(id, nlohmann::json::object()).request; }},
      {"list_segments", [](auto id) { return list_segments(id, {}).request; }},
      {"get_segment, website", [](auto id) { return get_segment(id, "s1").request; }},
      {"get_segment, segment", [](auto id) { return get_segment("w1", id).request; }},
      {"create_segment", [](auto id) { return create_segment(id, {.name = "n"}).request; }},
      {"update_segment, website", [](auto id) { return update_segment(id, "s1", {}).request; }},
      {"update_segment, segment", [](auto id) { return update_segment("w1", id, {}).request; }},
      {"delete_segment, website", [](auto id) { return delete_segment(id, "s1").request; }},
      {"delete_segment, segment", [](auto id) { return delete_segment("w1", id).request; }},
      {"list_sessions", [](auto id) { return list_sessions(id, {}).request; }},
      {"get_session, website", [](auto id) { return get_session(id, "s1").request; }},
      {"get_session, session", [](auto id) { return get_session("w1", id).request; }},
      {"get_session_activity, website", [](auto id) { return get_session_activity(id, "s1", {}).request; }},
      {"get_session_activity, session", [](auto id) { return get_session_activity("w1", id, {}).request; }},
      {"get_session_properties, website", [](auto id) { return get_session_properties(id, "s1").request; }},
      {"get_session_properties, session", [](auto id) { return get_session_properties("w1", id).request; }},
      {"get_session_stats", [](auto id) { return get_session_stats(id, {}).request; }},
      {"get_weekly_sessions", [](auto id) { return get_weekly_sessions(id, {.timezone = "UTC"}).request; }},
      {"get_session_data_properties", [](auto id) { return get_session_data_properties(id, {}).request; }},
      {"get_session_data_values", [](auto id) { return get_session_data_values(id, {}).request; }},
      {"list_shares", [](auto id) { return list_shares(id, {}).request; }},
      {"create_share", [](auto id) { return create_share(id, "n").request; }},
      {"delete_share", [](auto id) { return delete_share(id).request; }},
      {"website_stats", [](auto id) { return website_stats(id, {}).request; }},
      {"active_visitors", [](auto id) { return active_visitors(id).request; }},
      {"metrics", [](auto id) { return metrics(id, {.type = "url"}).request; }},
      {"pageviews", [](auto id) { return pageviews(id, {}).request; }},
      {"metrics_expanded", [](auto id) { return metrics_expanded(id, {}).request; }},
      {"values", [](auto id) { return values(id, {}).request; }},
      {"date_range", [](auto id) { return date_range(id).request; }},
      {"realtime", [](auto id) { return realtime(id).request; }},
      {"team", [](auto id) { return team(id).request; }},
      {"update_team", [](auto id) { return update_team(id, {}).request; }},
      {"delete_team", [](auto id) { return delete_team(id).request; }},
      {"team_websites", [](auto id) { return team_websites(id, {}).request; }},
      {"team_links", [](auto id) { return team_links(id).request; }},
      {"team_pixels", [](auto id) { return team_pixels(id).request; }},
      {"team_members", [](auto id) { return team_members(id, {}).request; }},
      {"team_member, team", [](auto id) { return team_member(id, "u1").request; }},
      {"team_member, user", [](auto id) { return team_member("t1", id).request; }},
      {"add_team_member, team", [](auto id) { return add_team_member(id, "u1", "member").request; }},
      {"update_team_member, team", [](auto id) { return update_team_member(id, "u1", "member").request; }},
      {"update_team_member, user", [](auto id) { return update_team_member("t1", id, "member").request; }},
      {"remove_team_member, team", [](auto id) { return remove_team_member(id, "u1").request; }},
      {"remove_team_member, user", [](auto id) { return remove_team_member("t1", id).request; }},
      {"user", [](auto id) { return user(id).request; }},
      {"update_user", [](auto id) { return update_user(id, {}).request; }},
      {"delete_user", [](auto id) { return delete_user(id).request; }},
      {"user_websites", [](auto id) { return user_websites(id, {}).request; }},
      {"user_teams", [](auto id) { return user_teams(id, {}).request; }},
      {"get_website", [](auto id) { return get_website(id).request; }},
      {"update_website", [](auto id) { return update_website(id, {}).request; }},
      {"delete_website", [](auto id) { return delete_website(id).request; }},
      {"reset_website", [](auto id) { return reset_website(id).request; }},
      {"transfer_website", [](auto id) { return transfer_website(id, {}).request; }},
      {"export_website", [](auto id) { return export_website(id, {}).request; }},
      {"list_website_reports", [](auto id) { return list_website_reports(id, {}).request; }},
  };
  // Callers keep the reference; the static vector lives for the whole run.
  return calls;
}

// The client points at the fake server, so anything that did get sent would show up in
// server.requests().
class IdRuleTest : public test::FakeServerTest {
 protected:
  ApiClient client = new_client_with_token(server.url(), "t0k");
};

// Every bad id through every builder must fail with invalid_id, and afterwards neither the server
// nor the log may have seen anything.
TEST_F(IdRuleTest, IdsThatNameNothingAreRefusedWithNothingLoggedOrSent) {
  // Started before the first call, so a message logged by prepare or by send_prepared for any case
  // is caught by the check at the end.
  testing::LogCapture capture;
  // Exactly the three ids the rule refuses; each is copied into a std::string so it can be joined
  // into the trace text.
  for (const std::string bad : {"", ".", ".."}) {
    for (const IdCall& c : id_calls()) {
      SCOPED_TRACE(c.name + " with id \"" + bad + "\"");
      // The prepared request is handed to send_prepared whatever prepare made of it, so the
      // refusal is seen as a caller of send_prepared sees it.
      std::vector<PreparedRequest> one;
      one.push_back(prepare(client, c.build(bad)));
      const auto answers = send_prepared(client, std::move(one));
      // One answer comes back for each prepared request, even a refused one.
      ASSERT_EQ(answers.size(), 1u);
      ASSERT_FALSE(answers.front());
      EXPECT_EQ(answers.front().error().kind, ApiErrorKind::invalid_id);
      // The message quotes the id as given, so the empty id reads Invalid id: "".
      EXPECT_EQ(answers.front().error().to_string(), "Invalid id: \"" + bad + "\"");
    }
  }
  // Checked once, after all three ids have gone through every builder: no request reached the
  // server.
  EXPECT_TRUE(server.requests().empty());
  // The refusal is silent: not one log message for any of the cases.
  EXPECT_TRUE(capture.messages().empty());
}

// The rule refuses only those three: an id of more dots, or one that needs encoding, is
// prepared by every builder in the table, so the refusals above come from the id alone.
TEST_F(IdRuleTest, OtherIdsArePrepared) {
  // "..." has more dots, ".a" only begins with one, and "a/.." contains ".." but is not equal to
  // it and has to be encoded. The rule refuses an id only when the whole id is "", "." or "..".
  for (const std::string good : {"...", ".a", "a/.."}) {
    for (const IdCall& c : id_calls()) {
      SCOPED_TRACE(c.name + " with id \"" + good + "\"");
      // Only prepare runs here; nothing is sent, so no route is needed.
      const PreparedRequest prepared = prepare(client, c.build(good));
      // On failure the message is the error text of the preparation.
      EXPECT_TRUE(prepared) << prepared.error().to_string();
    }
  }
}

}  // namespace
}  // namespace vaxtel::api

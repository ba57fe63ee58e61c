// Session replays: the list requests.

#include "api/replays.hpp"

namespace vaxtel::api {

Call<nlohmann::json> replays(std::string_view website_id, const ReplaysQuery& query) {
  QueryPairs pairs;
  // Range before paging, so the pairs go startAt, endAt, page, pageSize.
  add_range(pairs, query.range);
  add_paging(pairs, query.paging);
  return {{.path = "/api/websites/{}/replays", .ids = {std::string(website_id)}, .query = std::move(pairs)}};
}

Call<nlohmann::json> get_session_replays(std::string_view website_id, std::string_view session_id,
                                         const TimeRange& range) {
  // Two "{}" placeholders filled in order from ids, website first, then session; only the range
  // pairs are sent, no paging.
  return {{.path = "/api/websites/{}/sessions/{}/replays",
           .ids = {std::string(website_id), std::string(session_id)},
           .query = range_pairs(range)}};
}

}  // namespace vaxtel::api

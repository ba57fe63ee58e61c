// Session replays: the list request.

#include "api/replays.hpp"

namespace vaxtel::api {

Call<nlohmann::json> replays(std::string_view website_id, const ReplaysQuery& query) {
  QueryPairs pairs;
  add_range(pairs, query.range);
  add_paging(pairs, query.paging);
  return {{.path = "/api/websites/{}/replays", .ids = {std::string(website_id)}, .query = std::move(pairs)}};
}

}  // namespace vaxtel::api

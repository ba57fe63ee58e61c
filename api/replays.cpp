// Session replays: the list request.

#include "api/replays.hpp"

namespace vaxtel::api {

ApiResult<nlohmann::json> list_replays(const ApiClient& client, std::string_view website_id,
                                       const QueryPairs& pairs) {
  auto path = build_path("/api/websites/{}/replays", {website_id});
  if (!path) return std::move(path).error();
  return get_with_query<nlohmann::json>(client, *path, pairs);
}

}  // namespace vaxtel::api

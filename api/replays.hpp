#pragma once
// Session replays: the list of a website's recordings.

#include <string_view>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

struct ReplaysQuery {
  TimeRange range;
  Paging paging;
};

// Authenticated GET of "/api/websites/{website_id}/replays" with startAt, endAt, page and
// pageSize; the id encoded as one path segment. The answer as an untyped value, whatever
// its shape.
Call<nlohmann::json> replays(std::string_view website_id, const ReplaysQuery& query);

}  // namespace vaxtel::api

#pragma once
// Session replays: the recordings of a website, and those of one session.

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

// Authenticated GET of "/api/websites/{website_id}/sessions/{session_id}/replays" with
// startAt and endAt; each id encoded as one path segment. The answer as an untyped value.
Call<nlohmann::json> get_session_replays(std::string_view website_id, std::string_view session_id,
                                         const TimeRange& range);

}  // namespace vaxtel::api

#pragma once
// Session replays: the list of a website's recordings.

#include <string_view>

#include <nlohmann/json.hpp>

#include "api/client.hpp"

namespace vaxtel::api {

// Authenticated GET of "/api/websites/{website_id}/replays" with `pairs` as its query, in
// order; the id is encoded as one path segment. The answer as an untyped value, whatever
// its shape. Fails with `invalid_id` (nothing sent), `not_authenticated`, `http`, `api` or
// `json`, as `get_with_query` does.
ApiResult<nlohmann::json> list_replays(const ApiClient& client, std::string_view website_id,
                                       const QueryPairs& pairs);

}  // namespace vaxtel::api

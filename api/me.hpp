#pragma once
// The current user's account: profile, password change, and the websites and teams the
// user can reach, one page at a time. Answers are untyped JSON values.

#include <string_view>

#include <nlohmann/json.hpp>

#include "api/client.hpp"

namespace vaxtel::api {

// GET "/api/me". Fails as `get` does (`not_authenticated`, `http`, `api`, `json`).
ApiResult<nlohmann::json> get_me(const ApiClient& client);

// POST "/api/me/password" with {"currentPassword": `current`, "newPassword": `new_password`},
// both sent unchanged. Fails as `post_json` does.
ApiResult<nlohmann::json> change_my_password(const ApiClient& client, std::string_view current,
                                             std::string_view new_password);

// GET "/api/me/websites" and "/api/me/teams" with `pairs` ("page", "pageSize", "query")
// in order. Fail as `get_with_query` does.
ApiResult<nlohmann::json> list_my_websites(const ApiClient& client, const QueryPairs& pairs);
ApiResult<nlohmann::json> list_my_teams(const ApiClient& client, const QueryPairs& pairs);

}  // namespace vaxtel::api

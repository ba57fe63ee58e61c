#pragma once
// The current user's account: profile, password change, and the websites and teams the
// user can reach, one page at a time. Answers are untyped JSON values.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

// GET "/api/me".
Call<nlohmann::json> me();

// POST "/api/me/password" with {"currentPassword": `current`, "newPassword": `new_password`},
// both sent unchanged.
Call<nlohmann::json> change_my_password(std::string_view current, std::string_view new_password);

// GET "/api/me/websites" and "/api/me/teams" with "page", "pageSize" and "query".
Call<nlohmann::json> my_websites(const ListQuery& query);
Call<nlohmann::json> my_teams(const ListQuery& query);

}  // namespace vaxtel::api

// The current user's account requests.

#include "api/me.hpp"

namespace vaxtel::api {

ApiResult<nlohmann::json> get_me(const ApiClient& client) { return get<nlohmann::json>(client, "/api/me"); }

ApiResult<nlohmann::json> change_my_password(const ApiClient& client, std::string_view current,
                                             std::string_view new_password) {
  const nlohmann::json body = {{"currentPassword", current}, {"newPassword", new_password}};
  return post_json<nlohmann::json>(client, "/api/me/password", body);
}

ApiResult<nlohmann::json> list_my_websites(const ApiClient& client, const QueryPairs& pairs) {
  return get_with_query<nlohmann::json>(client, "/api/me/websites", pairs);
}

ApiResult<nlohmann::json> list_my_teams(const ApiClient& client, const QueryPairs& pairs) {
  return get_with_query<nlohmann::json>(client, "/api/me/teams", pairs);
}

}  // namespace vaxtel::api

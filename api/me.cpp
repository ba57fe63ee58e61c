// The current user's account requests.

#include "api/me.hpp"

namespace vaxtel::api {

Call<nlohmann::json> me() { return {{.path = "/api/me"}}; }

Call<nlohmann::json> change_my_password(std::string_view current, std::string_view new_password) {
  // nlohmann::json keeps object members sorted by key, so the text has "currentPassword" before
  // "newPassword" whatever the order written here.
  const nlohmann::json body = {{"currentPassword", current}, {"newPassword", new_password}};
  return {{.method = Method::post, .path = "/api/me/password", .body = json_text(body)}};
}

namespace {

// Both account lists share this builder; only the path differs.
Call<nlohmann::json> my_list(std::string path, const ListQuery& query) {
  QueryPairs pairs;
  // Without a search text only "page" and "pageSize" are appended; a present but empty search
  // still sends "query" with an empty value.
  add_list_query(pairs, query);
  return {{.path = std::move(path), .query = std::move(pairs)}};
}

}  // namespace

Call<nlohmann::json> my_websites(const ListQuery& query) { return my_list("/api/me/websites", query); }

Call<nlohmann::json> my_teams(const ListQuery& query) { return my_list("/api/me/teams", query); }

}  // namespace vaxtel::api

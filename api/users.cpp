// The user account requests.
#include "api/users.hpp"

namespace vaxtel::api {

// No method is given here, so the request takes Call's default, which the header documents as GET.
Call<nlohmann::json> user(std::string_view id) { return {{.path = "/api/users/{}", .ids = {std::string(id)}}}; }

Call<nlohmann::json> create_user(const UserFields& fields) {
  // json_text writes the body from RecordSchema<UserFields>, so only the members of `fields` that
  // hold a value are sent.
  return {{.method = Method::post, .path = "/api/users", .body = json_text(fields)}};
}

Call<nlohmann::json> update_user(std::string_view id, const UserFields& changes) {
  // A change goes out as POST to the same path that `user` reads.
  return {{.method = Method::post, .path = "/api/users/{}", .ids = {std::string(id)}, .body = json_text(changes)}};
}

Call<void> delete_user(std::string_view id) {
  return {{.method = Method::delete_, .path = "/api/users/{}", .ids = {std::string(id)}}};
}

Call<nlohmann::json> user_websites(std::string_view id, const Paging& paging) {
  // paging_pairs turns `paging` into the "page" and "pageSize" query pairs; user_teams below does
  // the same.
  return {{.path = "/api/users/{}/websites", .ids = {std::string(id)}, .query = paging_pairs(paging)}};
}

Call<nlohmann::json> user_teams(std::string_view id, const Paging& paging) {
  return {{.path = "/api/users/{}/teams", .ids = {std::string(id)}, .query = paging_pairs(paging)}};
}

}  // namespace vaxtel::api

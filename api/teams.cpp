// The team and team member requests.
#include "api/teams.hpp"

namespace vaxtel::api {

Call<nlohmann::json> teams(const ListQuery& query) {
  QueryPairs pairs;
  add_list_query(pairs, query);
  // The path has no placeholder, so `.ids` is left empty; the query holds only what add_list_query
  // writes.
  return {{.path = "/api/teams", .query = std::move(pairs)}};
}

Call<nlohmann::json> team(std::string_view id) { return {{.path = "/api/teams/{}", .ids = {std::string(id)}}}; }

Call<nlohmann::json> create_team(std::string_view name) {
  // The body is a TeamFields with only `name` filled in, built from the view as an owned string.
  return {{.method = Method::post, .path = "/api/teams", .body = json_text(TeamFields{.name = std::string(name)})}};
}

Call<nlohmann::json> update_team(std::string_view id, const TeamFields& changes) {
  // Update posts the caller's TeamFields as they are, on the same path as the single-team read.
  return {{.method = Method::post, .path = "/api/teams/{}", .ids = {std::string(id)}, .body = json_text(changes)}};
}

Call<void> delete_team(std::string_view id) {
  return {{.method = Method::delete_, .path = "/api/teams/{}", .ids = {std::string(id)}}};
}

Call<nlohmann::json> join_team(std::string_view access_code) {
  // Join reuses TeamFields with only `access_code` set; no team id goes into the path, so the code
  // in the body is the only input.
  return {{.method = Method::post,
           .path = "/api/teams/join",
           .body = json_text(TeamFields{.access_code = std::string(access_code)})}};
}

Call<nlohmann::json> team_websites(std::string_view id, const Paging& paging) {
  // Here paging_pairs builds the query directly, where the other list calls fill an empty
  // QueryPairs with add_paging.
  return {{.path = "/api/teams/{}/websites", .ids = {std::string(id)}, .query = paging_pairs(paging)}};
}

Call<nlohmann::json> team_links(std::string_view id) {
  // An explicit empty QueryPairs is passed, not nullopt, so `.query` is set but holds no pairs.
  return {{.path = "/api/teams/{}/links", .ids = {std::string(id)}, .query = QueryPairs{}}};
}

Call<nlohmann::json> team_pixels(std::string_view id) {
  // As with links, an empty QueryPairs is set rather than leaving the query unset.
  return {{.path = "/api/teams/{}/pixels", .ids = {std::string(id)}, .query = QueryPairs{}}};
}

Call<nlohmann::json> team_members(std::string_view team_id, const Paging& paging) {
  // The team id fills the one placeholder, and the paging pairs are the whole query.
  return {{.path = "/api/teams/{}/users", .ids = {std::string(team_id)}, .query = paging_pairs(paging)}};
}

Call<nlohmann::json> team_member(std::string_view team_id, std::string_view user_id) {
  // No query: the two ids go into the path with the team id first.
  return {{.path = "/api/teams/{}/users/{}", .ids = {std::string(team_id), std::string(user_id)}}};
}

Call<nlohmann::json> add_team_member(std::string_view team_id, std::string_view user_id, std::string_view role) {
  // The body names both the user and the role; each view is copied into an owned string first.
  const MemberFields body{.user_id = std::string(user_id), .role = std::string(role)};
  return {
      {.method = Method::post, .path = "/api/teams/{}/users", .ids = {std::string(team_id)}, .body = json_text(body)}};
}

Call<nlohmann::json> update_team_member(std::string_view team_id, std::string_view user_id, std::string_view role) {
  // Only the role goes into the body, because the user is already named by the second path id.
  return {{.method = Method::post,
           .path = "/api/teams/{}/users/{}",
           .ids = {std::string(team_id), std::string(user_id)},
           .body = json_text(MemberFields{.role = std::string(role)})}};
}

Call<void> remove_team_member(std::string_view team_id, std::string_view user_id) {
  // Removal sends no body; both ids go into the path, the team id first.
  return {{.method = Method::delete_,
           .path = "/api/teams/{}/users/{}",
           .ids = {std::string(team_id), std::string(user_id)}}};
}

}  // namespace vaxtel::api

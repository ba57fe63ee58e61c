#pragma once
// Teams: the server's teams, joining one by its access code, a team's websites, short links
// and pixels, and a team's members with their roles. Answers are untyped JSON values; the
// bodies are records, written in member order with what is absent left out.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/json_records.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

// What a team is created, changed or joined with.
struct TeamFields {
  std::optional<std::string> name;
  std::optional<std::string> access_code;
};

// What a membership is made or changed with; the role is sent as typed.
struct MemberFields {
  std::optional<std::string> user_id;
  std::string role;
};

template <>
struct RecordSchema<TeamFields> {
  static constexpr std::string_view name = "TeamFields";
  static constexpr auto members = std::make_tuple(optional_member("name", &TeamFields::name),
                                                  optional_member("accessCode", &TeamFields::access_code));
};

template <>
struct RecordSchema<MemberFields> {
  static constexpr std::string_view name = "MemberFields";
  static constexpr auto members =
      std::make_tuple(optional_member("userId", &MemberFields::user_id), required_member("role", &MemberFields::role));
};

// Every id below is one path segment: "", "." or ".." fails with `invalid_id` before
// anything is sent. The calls fail as `send` does; those with an answer also on an empty
// 2xx body.

// GET "/api/teams" with "page", "pageSize" and, when given, "query".
Call<nlohmann::json> teams(const ListQuery& query);
// GET "/api/teams/{id}".
Call<nlohmann::json> team(std::string_view id);
// POST "/api/teams" with {"name"}.
Call<nlohmann::json> create_team(std::string_view name);
// POST "/api/teams/{id}" with the given members of `changes` ({} when none is).
Call<nlohmann::json> update_team(std::string_view id, const TeamFields& changes);
// DELETE "/api/teams/{id}".
Call<void> delete_team(std::string_view id);
// POST "/api/teams/join" with {"accessCode"}.
Call<nlohmann::json> join_team(std::string_view access_code);
// GET "/api/teams/{id}/websites" with "page" and "pageSize".
Call<nlohmann::json> team_websites(std::string_view id, const Paging& paging);
// GET "/api/teams/{id}/links" and "/api/teams/{id}/pixels", with an empty query.
Call<nlohmann::json> team_links(std::string_view id);
Call<nlohmann::json> team_pixels(std::string_view id);

// GET "/api/teams/{team_id}/users" with "page" and "pageSize".
Call<nlohmann::json> team_members(std::string_view team_id, const Paging& paging);
// GET "/api/teams/{team_id}/users/{user_id}".
Call<nlohmann::json> team_member(std::string_view team_id, std::string_view user_id);
// POST "/api/teams/{team_id}/users" with {"userId", "role"}.
Call<nlohmann::json> add_team_member(std::string_view team_id, std::string_view user_id, std::string_view role);
// POST "/api/teams/{team_id}/users/{user_id}" with {"role"}.
Call<nlohmann::json> update_team_member(std::string_view team_id, std::string_view user_id, std::string_view role);
// DELETE "/api/teams/{team_id}/users/{user_id}".
Call<void> remove_team_member(std::string_view team_id, std::string_view user_id);

}  // namespace vaxtel::api

#pragma once
// Users: one user account (shown, created, changed, deleted) and the websites and teams of
// a user. The list of all users is the administrator's (api/admin.hpp). Answers are
// untyped JSON values.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/json_records.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

// What a user is created or changed with, each sent as typed. The body is never logged.
struct UserFields {
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> role;
};

template <>
struct RecordSchema<UserFields> {
  static constexpr std::string_view name = "UserFields";
  static constexpr auto members =
      std::make_tuple(optional_member("username", &UserFields::username),
                      optional_member("password", &UserFields::password), optional_member("role", &UserFields::role));
};

// Every id below is one path segment: "", "." or ".." fails with `invalid_id` before
// anything is sent. The calls fail as `send` does; those with an answer also on an empty
// 2xx body.

// GET "/api/users/{id}".
Call<nlohmann::json> user(std::string_view id);
// POST "/api/users" with the given members of `fields`.
Call<nlohmann::json> create_user(const UserFields& fields);
// POST "/api/users/{id}" with the given members of `changes` ({} when none is).
Call<nlohmann::json> update_user(std::string_view id, const UserFields& changes);
// DELETE "/api/users/{id}".
Call<void> delete_user(std::string_view id);
// GET "/api/users/{id}/websites" and "/api/users/{id}/teams" with "page" and "pageSize".
Call<nlohmann::json> user_websites(std::string_view id, const Paging& paging);
Call<nlohmann::json> user_teams(std::string_view id, const Paging& paging);

}  // namespace vaxtel::api

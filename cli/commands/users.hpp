#pragma once
// users: list, get, create, update, delete, websites and teams. Argument records and their
// declaration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

// Ids, user names, passwords and roles stay as typed.
struct UsersList {
  std::optional<std::string> search;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const UsersList&) const = default;
};
struct UsersGet {
  std::string id;
  bool operator==(const UsersGet&) const = default;
};
struct UsersCreate {
  std::string username;
  std::string password;
  std::string role = "user";
  bool operator==(const UsersCreate&) const = default;
};
struct UsersUpdate {
  std::string id;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> role;
  bool operator==(const UsersUpdate&) const = default;
};
struct UsersDelete {
  std::string id;
  bool operator==(const UsersDelete&) const = default;
};
struct UsersWebsites {
  std::string id;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const UsersWebsites&) const = default;
};
struct UsersTeams {
  std::string id;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const UsersTeams&) const = default;
};
using UsersCommand =
    std::variant<UsersList, UsersGet, UsersCreate, UsersUpdate, UsersDelete, UsersWebsites, UsersTeams>;

// The declaration of `users` and its seven subcommands. Each sends its one request and
// prints the answer: with --json as pretty JSON on standard output (a deletion as its
// result object); otherwise a heading and a table of string cells (an answer without rows
// goes to standard output as JSON), field lines, or a success line on standard error. The
// password given is sent in the request body only: no output, usage error or log line
// repeats it. An id of "", "." or ".." fails before anything is sent.
const Unit<UsersCommand>& describe(tag<UsersCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<UsersCommand>) { return "users"; }

}  // namespace vaxtel::cli

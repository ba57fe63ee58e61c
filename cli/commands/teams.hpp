#pragma once
// teams: list, get, create, update, delete, join, websites, links, pixels, and the nested
// `teams users` group (list, get, add, update, remove) for a team's members. Argument
// records and their declaration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

// Ids, names, access codes and roles stay as typed.
struct TeamsList {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  std::optional<std::string> query;
  bool operator==(const TeamsList&) const = default;
};
struct TeamsGet {
  std::string id;
  bool operator==(const TeamsGet&) const = default;
};
struct TeamsCreate {
  std::string name;
  bool operator==(const TeamsCreate&) const = default;
};
struct TeamsUpdate {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> access_code;
  bool operator==(const TeamsUpdate&) const = default;
};
struct TeamsDelete {
  std::string id;
  bool operator==(const TeamsDelete&) const = default;
};
struct TeamsJoin {
  std::string access_code;
  bool operator==(const TeamsJoin&) const = default;
};
struct TeamsWebsites {
  std::string id;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const TeamsWebsites&) const = default;
};
struct TeamsLinks {
  std::string id;
  bool operator==(const TeamsLinks&) const = default;
};
struct TeamsPixels {
  std::string id;
  bool operator==(const TeamsPixels&) const = default;
};

struct TeamUsersList {
  std::string team_id;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const TeamUsersList&) const = default;
};
struct TeamUsersGet {
  std::string team_id;
  std::string user_id;
  bool operator==(const TeamUsersGet&) const = default;
};
struct TeamUsersAdd {
  std::string team_id;
  std::string user_id;
  std::string role = "member";
  bool operator==(const TeamUsersAdd&) const = default;
};
struct TeamUsersUpdate {
  std::string team_id;
  std::string user_id;
  std::string role;
  bool operator==(const TeamUsersUpdate&) const = default;
};
struct TeamUsersRemove {
  std::string team_id;
  std::string user_id;
  bool operator==(const TeamUsersRemove&) const = default;
};
using TeamUsersCommand = std::variant<TeamUsersList, TeamUsersGet, TeamUsersAdd, TeamUsersUpdate, TeamUsersRemove>;

using TeamsCommand = std::variant<TeamsList, TeamsGet, TeamsCreate, TeamsUpdate, TeamsDelete, TeamsJoin, TeamsWebsites,
                                  TeamsLinks, TeamsPixels, TeamUsersCommand>;

// The declaration of `teams` with its nine subcommands and the nested `teams users`. Each
// sends its one request and prints the answer: with --json as pretty JSON on standard
// output (a deletion or a removal as its result object); otherwise a heading and a table
// of string cells (an answer without rows goes to standard output as JSON), field lines,
// or a success line on standard error. An id of "", "." or ".." fails before anything is
// sent.
const Unit<TeamsCommand>& describe(tag<TeamsCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<TeamsCommand>) { return "teams"; }

}  // namespace vaxtel::cli

#pragma once
// admin: users, teams, websites and config. Argument records and their declaration.

#include <cstdint>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

struct AdminUsers {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const AdminUsers&) const = default;
};
struct AdminTeams {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const AdminTeams&) const = default;
};
struct AdminWebsites {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const AdminWebsites&) const = default;
};
struct AdminConfig {
  bool operator==(const AdminConfig&) const = default;
};
using AdminCommand = std::variant<AdminUsers, AdminTeams, AdminWebsites, AdminConfig>;

// The declaration of `admin` and its four subcommands.
const Unit<AdminCommand>& describe(tag<AdminCommand>);

}  // namespace vaxtel::cli

#pragma once
// admin: users, teams, websites and config. Argument records and their declaration.

#include <cstdint>
#include <string_view>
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

// The declaration of `admin` and its four subcommands. Each sends its one request and
// prints the answer: with --json as pretty JSON on standard output; otherwise the lists
// as a heading and a table of string cells (an answer without rows goes to standard output
// as JSON), and the configuration as a heading on standard error and JSON on standard
// output. The configuration is asked for without a credential, but like every subcommand
// it runs only when one is configured.
const Unit<AdminCommand>& describe(tag<AdminCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<AdminCommand>) { return "admin"; }

}  // namespace vaxtel::cli

#pragma once
// admin: users, teams, websites and config. Argument records, definitions and reading.

#include <cstdint>
#include <optional>
#include <variant>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// `page` and `page_size` are always present after a parse (defaults 1 and 25).
struct AdminUsers {
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  bool operator==(const AdminUsers&) const = default;
};
struct AdminTeams {
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  bool operator==(const AdminTeams&) const = default;
};
struct AdminWebsites {
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  bool operator==(const AdminWebsites&) const = default;
};
struct AdminConfig {
  bool operator==(const AdminConfig&) const = default;
};
using AdminCommand = std::variant<AdminUsers, AdminTeams, AdminWebsites, AdminConfig>;

// Adds users, teams, websites and config to `admin`; cannot fail.
argparse::Command build_admin_commands(argparse::Command admin);

// Reads the matches of `admin`; fails with a missing-subcommand or invalid-subcommand
// error when they disagree with the definition.
Result<AdminCommand, argparse::ReadError> parse_admin_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

// teams: list, get, create, update, delete, join, websites, links, pixels and users.
#include "cli/commands/teams.hpp"

namespace vaxtel::cli {

argparse::Command build_teams_commands(argparse::Command teams) { return teams; }

Result<TeamsCommand, argparse::ReadError> parse_teams_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli

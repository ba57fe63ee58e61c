#pragma once
// teams: list, get, create, update, delete, join, websites, links, pixels and users.
// The subcommands are not defined yet: the builder adds none and the reader accepts none.

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// The record of the `teams` group; it has no variants until its subcommands exist.
struct TeamsCommand {
  bool operator==(const TeamsCommand&) const = default;
};

// Returns `teams` with its subcommands added (none yet); cannot fail.
argparse::Command build_teams_commands(argparse::Command teams);

// Reads the matches of `teams`: fails with the missing-subcommand error when none was
// chosen and with the invalid-subcommand error for any name.
Result<TeamsCommand, argparse::ReadError> parse_teams_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

#pragma once
// users: list, get, create, update, delete, websites and teams.
// The subcommands are not defined yet: the builder adds none and the reader accepts none.

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// The record of the `users` group; it has no variants until its subcommands exist.
struct UsersCommand {
  bool operator==(const UsersCommand&) const = default;
};

// Returns `users` with its subcommands added (none yet); cannot fail.
argparse::Command build_users_commands(argparse::Command users);

// Reads the matches of `users`: fails with the missing-subcommand error when none was
// chosen and with the invalid-subcommand error for any name.
Result<UsersCommand, argparse::ReadError> parse_users_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

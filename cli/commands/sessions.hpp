#pragma once
// sessions: list, get, activity, properties, stats, weekly, replays and data (properties, values).
// The subcommands are not defined yet: the builder adds none and the reader accepts none.

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// The record of the `sessions` group; it has no variants until its subcommands exist.
struct SessionsCommand {
  bool operator==(const SessionsCommand&) const = default;
};

// Returns `sessions` with its subcommands added (none yet); cannot fail.
argparse::Command build_sessions_commands(argparse::Command sessions);

// Reads the matches of `sessions`: fails with the missing-subcommand error when none was
// chosen and with the invalid-subcommand error for any name.
Result<SessionsCommand, argparse::ReadError> parse_sessions_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

#pragma once
// boards: list, get, components, scaffold, create, update and delete.
// The subcommands are not defined yet: the builder adds none and the reader accepts none.

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// The record of the `boards` group; it has no variants until its subcommands exist.
struct BoardsCommand {
  bool operator==(const BoardsCommand&) const = default;
};

// Returns `boards` with its subcommands added (none yet); cannot fail.
argparse::Command build_boards_commands(argparse::Command boards);

// Reads the matches of `boards`: fails with the missing-subcommand error when none was
// chosen and with the invalid-subcommand error for any name.
Result<BoardsCommand, argparse::ReadError> parse_boards_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

// boards: list, get, components, scaffold, create, update and delete.
#include "cli/commands/boards.hpp"

namespace vaxtel::cli {

argparse::Command build_boards_commands(argparse::Command boards) { return boards; }

Result<BoardsCommand, argparse::ReadError> parse_boards_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli

// users: list, get, create, update, delete, websites and teams.
#include "cli/commands/users.hpp"

namespace vaxtel::cli {

argparse::Command build_users_commands(argparse::Command users) { return users; }

Result<UsersCommand, argparse::ReadError> parse_users_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli

// sessions: list, get, activity, properties, stats, weekly, replays and data (properties, values).
#include "cli/commands/sessions.hpp"

namespace vaxtel::cli {

argparse::Command build_sessions_commands(argparse::Command sessions) { return sessions; }

Result<SessionsCommand, argparse::ReadError> parse_sessions_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli

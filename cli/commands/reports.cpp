// reports: list, get, create, update, delete and the nine report runners.
#include "cli/commands/reports.hpp"

namespace vaxtel::cli {

argparse::Command build_reports_commands(argparse::Command reports) { return reports; }

Result<ReportsCommand, argparse::ReadError> parse_reports_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli

#pragma once
// reports: list, get, create, update, delete and the nine report runners.
// The subcommands are not defined yet: the builder adds none and the reader accepts none.

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// The record of the `reports` group; it has no variants until its subcommands exist.
struct ReportsCommand {
  bool operator==(const ReportsCommand&) const = default;
};

// Returns `reports` with its subcommands added (none yet); cannot fail.
argparse::Command build_reports_commands(argparse::Command reports);

// Reads the matches of `reports`: fails with the missing-subcommand error when none was
// chosen and with the invalid-subcommand error for any name.
Result<ReportsCommand, argparse::ReadError> parse_reports_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

#pragma once
// segments: list, get, create, update and delete.
// The subcommands are not defined yet: the builder adds none and the reader accepts none.

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// The record of the `segments` group; it has no variants until its subcommands exist.
struct SegmentsCommand {
  bool operator==(const SegmentsCommand&) const = default;
};

// Returns `segments` with its subcommands added (none yet); cannot fail.
argparse::Command build_segments_commands(argparse::Command segments);

// Reads the matches of `segments`: fails with the missing-subcommand error when none was
// chosen and with the invalid-subcommand error for any name.
Result<SegmentsCommand, argparse::ReadError> parse_segments_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

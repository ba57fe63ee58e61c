#pragma once
// pixels: list, get, create, update and delete of tracking pixels.
// The subcommands are not defined yet: the builder adds none and the reader accepts none.

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// The record of the `pixels` group; it has no variants until its subcommands exist.
struct PixelsCommand {
  bool operator==(const PixelsCommand&) const = default;
};

// Returns `pixels` with its subcommands added (none yet); cannot fail.
argparse::Command build_pixels_commands(argparse::Command pixels);

// Reads the matches of `pixels`: fails with the missing-subcommand error when none was
// chosen and with the invalid-subcommand error for any name.
Result<PixelsCommand, argparse::ReadError> parse_pixels_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

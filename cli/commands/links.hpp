#pragma once
// links: list, get, create, update and delete of short links.
// The subcommands are not defined yet: the builder adds none and the reader accepts none.

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// The record of the `links` group; it has no variants until its subcommands exist.
struct LinksCommand {
  bool operator==(const LinksCommand&) const = default;
};

// Returns `links` with its subcommands added (none yet); cannot fail.
argparse::Command build_links_commands(argparse::Command links);

// Reads the matches of `links`: fails with the missing-subcommand error when none was
// chosen and with the invalid-subcommand error for any name.
Result<LinksCommand, argparse::ReadError> parse_links_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

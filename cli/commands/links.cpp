// links: list, get, create, update and delete of short links.
#include "cli/commands/links.hpp"

namespace vaxtel::cli {

argparse::Command build_links_commands(argparse::Command links) { return links; }

Result<LinksCommand, argparse::ReadError> parse_links_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli

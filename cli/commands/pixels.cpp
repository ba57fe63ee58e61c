// pixels: list, get, create, update and delete of tracking pixels.
#include "cli/commands/pixels.hpp"

namespace vaxtel::cli {

argparse::Command build_pixels_commands(argparse::Command pixels) { return pixels; }

Result<PixelsCommand, argparse::ReadError> parse_pixels_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli

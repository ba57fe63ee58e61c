// segments: list, get, create, update and delete.
#include "cli/commands/segments.hpp"

namespace vaxtel::cli {

argparse::Command build_segments_commands(argparse::Command segments) { return segments; }

Result<SegmentsCommand, argparse::ReadError> parse_segments_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli

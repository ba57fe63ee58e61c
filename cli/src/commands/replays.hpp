#pragma once
// replays: list. Argument record, definition and reading.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "argparse/definition.hpp"
#include "argparse/matches.hpp"
#include "argparse/reading.hpp"
#include "result.hpp"

namespace vaxtel::cli {

// Dates stay as typed; `page` and `page_size` are always present after a parse.
struct ReplaysList {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  bool operator==(const ReplaysList&) const = default;
};
using ReplaysCommand = std::variant<ReplaysList>;

// Adds list to `replays`; cannot fail.
argparse::Command build_replays_commands(argparse::Command replays);

// Reads the matches of `replays`; fails with a missing-subcommand or invalid-subcommand
// error when they disagree with the definition.
Result<ReplaysCommand, argparse::ReadError> parse_replays_command(argparse::Matches& matches);

}  // namespace vaxtel::cli

#pragma once
// The program's command line: the root command with its global options, the top-level
// commands, and the reading of a parse into `Cli`. Each top-level command declares and
// names itself beside its record (`describe(tag<Record>)`, `command_name(tag<Record>)`);
// adding one adds its alternative to `Commands`.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/result.hpp"
#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "cli/commands/admin.hpp"
#include "cli/commands/api.hpp"
#include "cli/commands/auth.hpp"
#include "cli/commands/boards.hpp"
#include "cli/commands/config_cmd.hpp"
#include "cli/commands/convenience.hpp"
#include "cli/commands/events.hpp"
#include "cli/commands/links.hpp"
#include "cli/commands/me.hpp"
#include "cli/commands/pixels.hpp"
#include "cli/commands/replays.hpp"
#include "cli/commands/reports.hpp"
#include "cli/commands/segments.hpp"
#include "cli/commands/sessions.hpp"
#include "cli/commands/share.hpp"
#include "cli/commands/stats.hpp"
#include "cli/commands/teams.hpp"
#include "cli/commands/tracking.hpp"
#include "cli/commands/users.hpp"
#include "cli/commands/websites.hpp"
#include "cli/group.hpp"

namespace vaxtel::cli {

// The top-level commands, in the order of the help.
using Commands = std::variant<cmd::Dashboard, cmd::Today, cmd::Health, AuthCommand, ConfigCommand, MeCommand,
                              WebsitesCommand, StatsCommand, EventsCommand, SessionsCommand, ReplaysCommand,
                              UsersCommand, TeamsCommand, ReportsCommand, SegmentsCommand, BoardsCommand, LinksCommand,
                              PixelsCommand, cmd::Track, cmd::Batch, AdminCommand, ShareCommand, cmd::Api>;

// The root argument record. `url`, `token`, `api_key` and `website` are absent exactly
// when given nowhere and their variable is unset; an empty value stays present and empty.
struct Cli {
  std::optional<std::string> url;
  std::optional<std::string> token;
  std::optional<std::string> api_key;
  std::optional<std::string> website;
  bool json = false;
  bool verbose = false;
  bool no_color = false;
  Commands command;
  bool operator==(const Cli&) const = default;
};

// The root command `vaxtel` with its texts, version, global options and the whole tree.
// Each call yields an equal definition; cannot fail.
argparse::Command build_cli_command();

// The root with only those top-level commands that a word of `args` names, so that the
// declarations of the others are not built. A parse descends only into a command that a
// word names, so over this tree it goes exactly as over the whole one; only the texts that
// list the commands (help and usage errors) need the whole tree. Cannot fail.
argparse::Command build_cli_command_for(const std::vector<std::string>& args);

// Adds the top-level commands, in help order, to `root`; cannot fail.
argparse::Command build_commands(argparse::Command root);

// Reads the root's matches into `Cli`; fails with a reading error (missing subcommand,
// invalid subcommand, missing required argument) when matches and definition disagree.
Result<Cli, argparse::ReadError> parse_cli(argparse::Matches& matches);

// Reads the chosen top-level command out of the root's matches; fails like `parse_cli`.
Result<Commands, argparse::ReadError> parse_commands(argparse::Matches& matches);

// Calls `f(unit, record)` with the declaration of the top-level command `command` holds
// and its record.
template <class F>
decltype(auto) with_declaration(const Commands& command, F&& f) {
  return std::visit(
      [&](const auto& record) -> decltype(auto) {
        using Record = std::decay_t<decltype(record)>;
        return f(describe(tag<Record>{}), record);
      },
      command);
}

}  // namespace vaxtel::cli

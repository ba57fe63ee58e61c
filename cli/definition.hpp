#pragma once
// The program's command line: the root command with its global options, the 23
// top-level commands, and the reading of a parse into `Cli`.

#include <optional>
#include <string>
#include <variant>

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
#include "api/result.hpp"

namespace vaxtel::cli {

// One alternative per top-level command. Dashboard, Today, Health (convenience.hpp),
// Track, Batch (tracking.hpp) and Api (api.hpp) are defined with their commands.
namespace cmd {

struct Auth {
  AuthCommand command;
  bool operator==(const Auth&) const = default;
};
struct Config {
  ConfigCommand command;
  bool operator==(const Config&) const = default;
};
struct Websites {
  WebsitesCommand command;
  bool operator==(const Websites&) const = default;
};
struct Stats {
  StatsCommand command;
  bool operator==(const Stats&) const = default;
};
struct Events {
  EventsCommand command;
  bool operator==(const Events&) const = default;
};
struct Sessions {
  SessionsCommand command;
  bool operator==(const Sessions&) const = default;
};
struct Replays {
  ReplaysCommand command;
  bool operator==(const Replays&) const = default;
};
struct Users {
  UsersCommand command;
  bool operator==(const Users&) const = default;
};
struct Teams {
  TeamsCommand command;
  bool operator==(const Teams&) const = default;
};
struct Reports {
  ReportsCommand command;
  bool operator==(const Reports&) const = default;
};
struct Segments {
  SegmentsCommand command;
  bool operator==(const Segments&) const = default;
};
struct Boards {
  BoardsCommand command;
  bool operator==(const Boards&) const = default;
};
struct Links {
  LinksCommand command;
  bool operator==(const Links&) const = default;
};
struct Pixels {
  PixelsCommand command;
  bool operator==(const Pixels&) const = default;
};
struct Admin {
  AdminCommand command;
  bool operator==(const Admin&) const = default;
};
struct Share {
  ShareCommand command;
  bool operator==(const Share&) const = default;
};

// A bare `me` holds no record; it means the profile, like `me profile`.
struct Me {
  std::optional<MeCommand> command;
  bool operator==(const Me&) const = default;
};

}  // namespace cmd

using Commands =
    std::variant<cmd::Dashboard, cmd::Today, cmd::Health, cmd::Auth, cmd::Config, cmd::Me, cmd::Websites,
                 cmd::Stats, cmd::Events, cmd::Sessions, cmd::Replays, cmd::Users, cmd::Teams, cmd::Reports,
                 cmd::Segments, cmd::Boards, cmd::Links, cmd::Pixels, cmd::Track, cmd::Batch, cmd::Admin,
                 cmd::Share, cmd::Api>;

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

// Adds the 23 top-level commands, in help order, to `root`; cannot fail.
argparse::Command build_commands(argparse::Command root);

// Reads the root's matches into `Cli`; fails with a reading error (missing subcommand,
// invalid subcommand, missing required argument) when matches and definition disagree.
Result<Cli, argparse::ReadError> parse_cli(argparse::Matches& matches);

// Reads the chosen top-level command out of the root's matches; fails like `parse_cli`.
Result<Commands, argparse::ReadError> parse_commands(argparse::Matches& matches);

}  // namespace vaxtel::cli

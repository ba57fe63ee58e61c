#pragma once
// me: profile, password, websites and teams (a bare `me` means the profile). Argument
// records, definitions, reading, and the command itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/client.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

struct MeProfile {
  bool operator==(const MeProfile&) const = default;
};
struct MePassword {
  std::optional<std::string> current;
  std::optional<std::string> new_;  // the `new` argument; `new` is a keyword here
  bool operator==(const MePassword&) const = default;
};
// `page` and `page_size` are always present after a parse (defaults 1 and 25).
struct MeWebsites {
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  std::optional<std::string> query;
  bool operator==(const MeWebsites&) const = default;
};
struct MeTeams {
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  std::optional<std::string> query;
  bool operator==(const MeTeams&) const = default;
};
using MeCommand = std::variant<MeProfile, MePassword, MeWebsites, MeTeams>;

// Adds profile, password, websites and teams to `me`; cannot fail.
argparse::Command build_me_commands(argparse::Command me);

// True exactly for "profile", "password", "websites" and "teams" (case-sensitive).
bool is_me_command_name(std::string_view name);

// Reads the matches of `me`, which should hold a subcommand; fails with a
// missing-subcommand or invalid-subcommand error otherwise.
Result<MeCommand, argparse::ReadError> parse_me_command(argparse::Matches& matches);

// Runs one me subcommand with `client` (no `command`: the profile). The profile and the
// password change's answer print as field lines or JSON; the lists print as a table with a
// pagination line, or whole as JSON. Fails with Other "--current is required" / "--new is
// required" before any request, or with Api for a failed request. Prints nothing on failure.
Result<void, CliError> run_me_command(const std::optional<MeCommand>& command, const api::ApiClient& client,
                                      OutputMode mode, Output& out);

}  // namespace vaxtel::cli

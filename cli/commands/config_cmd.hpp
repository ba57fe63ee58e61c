#pragma once
// config: show, set, get and path. Argument records, definitions, reading, and the
// command itself.

#include <filesystem>
#include <string>
#include <variant>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "cli/config.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

struct ConfigShow {
  bool operator==(const ConfigShow&) const = default;
};
// Any key passes the parser; the config command checks it.
struct ConfigSet {
  std::string key;
  std::string value;
  bool operator==(const ConfigSet&) const = default;
};
struct ConfigGet {
  std::string key;
  bool operator==(const ConfigGet&) const = default;
};
struct ConfigPath {
  bool operator==(const ConfigPath&) const = default;
};
using ConfigCommand = std::variant<ConfigShow, ConfigSet, ConfigGet, ConfigPath>;

// Adds show, set, get and path to `config`; cannot fail.
argparse::Command build_config_commands(argparse::Command config);

// Reads the matches of `config`; fails with a missing-subcommand, invalid-subcommand or
// missing-argument error when they disagree with the definition.
Result<ConfigCommand, argparse::ReadError> parse_config_command(argparse::Matches& matches);

// Runs one config subcommand on `config`, the record loaded from `config_file`. `show`
// prints the settings (token and API key only as set or not set) and the file's path;
// `get` prints one displayed value and `path` the file's path, bare on standard output in
// human mode; `set` stores the value in `config` and writes it to `config_file`. Fails
// with Other "Unknown config key: {key}" for a key other than url, token, api_key and
// default_website_id (nothing changed), and with Config when the file cannot be written.
Result<void, CliError> run_config_command(const ConfigCommand& command, Config& config,
                                          const std::filesystem::path& config_file, OutputMode mode, Output& out);

}  // namespace vaxtel::cli

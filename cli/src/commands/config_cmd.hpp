#pragma once
// config: show, set, get and path. Argument records, definitions and reading.

#include <string>
#include <variant>

#include "argparse/definition.hpp"
#include "argparse/matches.hpp"
#include "argparse/reading.hpp"
#include "result.hpp"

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

}  // namespace vaxtel::cli

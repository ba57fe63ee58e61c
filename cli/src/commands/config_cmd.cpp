// config: show, set, get and path.
#include "commands/config_cmd.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

// Takes the definition by value and returns it with the four subcommands added, so a caller chains
// it on a fresh Command("config"). The two positionals of set are required, so the parser rejects
// `config set url` before any reading happens.
Command build_config_commands(Command config) {
  config.subcommand(Command("show").about("Display current configuration"))
      .subcommand(Command("set")
                      .about("Set a configuration value")
                      .arg(Arg::positional("key").required().help("Configuration key (url, default_website_id)"))
                      .arg(Arg::positional("value").required().help("Value to set")))
      .subcommand(Command("get")
                      .about("Get a configuration value")
                      .arg(Arg::positional("key").required().help("Configuration key")))
      .subcommand(Command("path").about("Show the config file path"));
  return config;
}

// Maps the chosen subcommand to its record by name. The names tested here must match those added
// in build_config_commands; any other name ends in the final invalid-subcommand error.
Result<ConfigCommand, ReadError> parse_config_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "show") return ConfigCommand{ConfigShow{}};
  if (sub->name == "set") {
    // key is read before value, so when both are missing the error names key.
    auto key = argparse::require_text(m, "key");
    if (!key) return key.error();
    auto value = argparse::require_text(m, "value");
    if (!value) return value.error();
    return ConfigCommand{ConfigSet{std::move(*key), std::move(*value)}};
  }
  if (sub->name == "get") {
    auto key = argparse::require_text(m, "key");
    if (!key) return key.error();
    return ConfigCommand{ConfigGet{std::move(*key)}};
  }
  if (sub->name == "path") return ConfigCommand{ConfigPath{}};
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli

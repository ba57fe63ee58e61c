// config: show, set, get and path.
#include "cli/commands/config_cmd.hpp"

#include <optional>

#include <nlohmann/json.hpp>

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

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

Result<ConfigCommand, ReadError> parse_config_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "show") return ConfigCommand{ConfigShow{}};
  if (sub->name == "set") {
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

namespace {

using nlohmann::json;

constexpr const char* k_not_set = "(not set)";
constexpr const char* k_set = "(set)";

// The configuration field that `key` names, matched exactly; null for any other key.
std::optional<std::string>* field_for(Config& config, const std::string& key) {
  if (key == "url") return &config.url;
  if (key == "token") return &config.token;
  if (key == "api_key") return &config.api_key;
  if (key == "default_website_id") return &config.default_website_id;
  return nullptr;
}

bool is_secret(const std::string& key) { return key == "token" || key == "api_key"; }

// What may be shown of a stored field: secrets only as "(set)"; nullopt when absent.
std::optional<std::string> displayed(const std::string& key, const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  if (is_secret(key)) return std::string(k_set);
  return value;
}

json json_or_null(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

CliError unknown_key(const std::string& key) { return CliError::other("Unknown config key: " + key); }

void print_bare(Output& out, const std::string& line) {
  out.out() << line << '\n';
  out.out().flush();
}

Result<void, CliError> show(const Config& config, const std::filesystem::path& config_file, OutputMode mode,
                            Output& out) {
  const auto url = displayed("url", config.url);
  const auto token = displayed("token", config.token);
  const auto api_key = displayed("api_key", config.api_key);
  const auto website = displayed("default_website_id", config.default_website_id);
  if (mode == OutputMode::Json) {
    out.print_json(json{{"url", json_or_null(url)},
                        {"token", json_or_null(token)},
                        {"api_key", json_or_null(api_key)},
                        {"default_website_id", json_or_null(website)},
                        {"config_file", config_file.string()}});
    return {};
  }
  out.print_heading("Configuration");
  out.print_field("URL", url.value_or(k_not_set));
  out.print_field("Token", token.value_or(k_not_set));
  out.print_field("API Key", api_key.value_or(k_not_set));
  out.print_field("Default Website", website.value_or(k_not_set));
  out.print_field("Config File", config_file.string());
  return {};
}

Result<void, CliError> set(const ConfigSet& args, Config& config, const std::filesystem::path& config_file,
                           OutputMode mode, Output& out) {
  std::optional<std::string>* field = field_for(config, args.key);
  if (field == nullptr) return unknown_key(args.key);
  *field = args.value;
  if (auto saved = save_config(config, config_file); !saved) return CliError(std::move(saved).error());
  const std::string shown = is_secret(args.key) ? k_set : args.value;
  if (mode == OutputMode::Json) {
    out.print_json(json{{"key", args.key}, {"value", shown}});
  } else {
    out.print_success("Set " + args.key + " = " + shown);
  }
  return {};
}

Result<void, CliError> get(const ConfigGet& args, Config& config, OutputMode mode, Output& out) {
  const std::optional<std::string>* field = field_for(config, args.key);
  if (field == nullptr) return unknown_key(args.key);
  const auto value = displayed(args.key, *field);
  if (mode == OutputMode::Json) {
    out.print_json(json{{"key", args.key}, {"value", json_or_null(value)}});
  } else {
    print_bare(out, value.value_or(k_not_set));
  }
  return {};
}

Result<void, CliError> path(const std::filesystem::path& config_file, OutputMode mode, Output& out) {
  if (mode == OutputMode::Json) {
    out.print_json(json{{"path", config_file.string()}});
  } else {
    print_bare(out, config_file.string());
  }
  return {};
}

}  // namespace

Result<void, CliError> run_config_command(const ConfigCommand& command, Config& config,
                                          const std::filesystem::path& config_file, OutputMode mode, Output& out) {
  if (std::holds_alternative<ConfigShow>(command)) return show(config, config_file, mode, out);
  if (const auto* args = std::get_if<ConfigSet>(&command)) return set(*args, config, config_file, mode, out);
  if (const auto* args = std::get_if<ConfigGet>(&command)) return get(*args, config, mode, out);
  return path(config_file, mode, out);
}

}  // namespace vaxtel::cli

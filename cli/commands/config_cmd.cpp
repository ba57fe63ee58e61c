// config: show, set, get and path.
#include "cli/commands/config_cmd.hpp"

#include <optional>

#include <nlohmann/json.hpp>

#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

using nlohmann::json;

constexpr const char* k_not_set = "(not set)";
constexpr const char* k_set = "(set)";

// The configuration field that `key` names, matched exactly; null for any other key.
std::optional<std::string>* field_for(Config& config, const std::string& key) {
  // Keys are matched exactly, so "URL" or "default-website-id" count as unknown.
  if (key == "url") return &config.url;
  if (key == "token") return &config.token;
  if (key == "api_key") return &config.api_key;
  if (key == "default_website_id") return &config.default_website_id;
  return nullptr;
}

bool is_secret(const std::string& key) { return key == "token" || key == "api_key"; }

// What may be shown of a value of `key`: secrets only as "(set)", a URL with its password
// masked.
std::string shown(const std::string& key, const std::string& value) {
  // Secrets never show their value, only whether one is stored.
  if (is_secret(key)) return k_set;
  // A URL may carry a password; mask_url_password hides it before display.
  if (key == "url") return mask_url_password(value);
  return value;
}

// `shown` of a stored field; nullopt when absent.
std::optional<std::string> displayed(const std::string& key, const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return shown(key, *value);
}

// An absent value becomes JSON null, where text output shows "(not set)" instead.
json json_or_null(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

CliError unknown_key(const std::string& key) { return CliError::other("Unknown config key: " + key); }

// Writes without heading or styling and flushes at once, so scripts can read a single bare line.
void print_bare(Output& out, const std::string& line) {
  out.out() << line << '\n';
  out.out().flush();
}

// Works from the configuration already loaded into the context; the file is not read again. In
// --json mode secrets still appear only as "(set)".
Result<void, CliError> run_show(const ConfigShow&, Context& ctx) {
  const Config& config = ctx.config;
  const std::filesystem::path& config_file = ctx.config_file;
  Output& out = ctx.out;
  const auto url = displayed("url", config.url);
  const auto token = displayed("token", config.token);
  const auto api_key = displayed("api_key", config.api_key);
  const auto website = displayed("default_website_id", config.default_website_id);
  if (ctx.json()) {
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

Result<void, CliError> run_set(const ConfigSet& args, Context& ctx) {
  Config& config = ctx.config;
  // The key is checked before update_config runs, so an unknown key never touches the file.
  if (field_for(config, args.key) == nullptr) return unknown_key(args.key);
  // field_for is looked up again on the configuration update_config passes in. It cannot be null
  // here because the key was checked above.
  auto updated = update_config(ctx.config_file, [&](Config& stored) { *field_for(stored, args.key) = args.value; });
  if (!updated) return std::move(updated).error();
  // Replacing the context's configuration lets the rest of the run see the new value.
  config = std::move(*updated);
  // The confirmation masks the value the same way show does, so a token or API key just set is
  // printed as "(set)".
  const std::string value = shown(args.key, args.value);
  // The key is one of the known ones, which escaping leaves as they are.
  ctx.show_done({{"key", args.key}, {"value", value}}, "Set {} = {}", {args.key, value});
  return {};
}

Result<void, CliError> run_get(const ConfigGet& args, Context& ctx) {
  Config& config = ctx.config;
  Output& out = ctx.out;
  const std::optional<std::string>* field = field_for(config, args.key);
  if (field == nullptr) return unknown_key(args.key);
  // The stored URL exactly, password and all: it is what was asked for.
  const auto value = args.key == "url" ? *field : displayed(args.key, *field);
  if (ctx.json()) {
    out.print_json(json{{"key", args.key}, {"value", json_or_null(value)}});
  } else {
    // A missing value prints the text "(not set)" on its own line.
    print_bare(out, value.value_or(k_not_set));
  }
  return {};
}

Result<void, CliError> run_path(const ConfigPath&, Context& ctx) {
  const std::filesystem::path& config_file = ctx.config_file;
  Output& out = ctx.out;
  if (ctx.json()) {
    out.print_json(json{{"path", config_file.string()}});
  } else {
    print_bare(out, config_file.string());
  }
  return {};
}

}  // namespace

const Unit<ConfigCommand>& describe(tag<ConfigCommand>) {
  static const Group<ConfigCommand> config = [] {
    Group<ConfigCommand> declared(command_name(tag<ConfigCommand>{}));
    // k_needs_nothing lets every config subcommand run without a client or website.
    declared.about("Manage CLI configuration")
        .needs(k_needs_nothing)
        .sub(Sub<ConfigShow>("show", run_show).about("Display current configuration"))
        .sub(Sub<ConfigSet>("set", run_set)
                 .about("Set a configuration value")
                 .arg(pos("key", &ConfigSet::key).required().help("Configuration key (url, default_website_id)"))
                 .arg(pos("value", &ConfigSet::value).required().help("Value to set")))
        .sub(Sub<ConfigGet>("get", run_get)
                 .about("Get a configuration value")
                 .arg(pos("key", &ConfigGet::key).required().help("Configuration key")))
        .sub(Sub<ConfigPath>("path", run_path).about("Show the config file path"));
    return declared;
  }();
  return config;
}

}  // namespace vaxtel::cli

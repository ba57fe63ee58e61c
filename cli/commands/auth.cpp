// auth: login, logout, status and verify.
#include "cli/commands/auth.hpp"

#include <nlohmann/json.hpp>

#include "api/auth.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

namespace {

constexpr const char* k_login_examples =
    "Examples:\n"
    "  vaxtel auth login --url https://analytics.example.com\n"
    "  vaxtel auth login --url https://analytics.example.com --username admin --password plumbo\n"
    "  vaxtel auth login --api-key <key>\n"
    "  TOKEN=$(vaxtel auth login -u admin -p plumbo --token-only)\n";

}  // namespace

Command build_auth_commands(Command auth) {
  auth.subcommand(Command("login")
                      .about("Log in to an Vaxtel instance")
                      .after_help(k_login_examples)
                      .arg(Arg::option("url").help("Vaxtel instance URL").falls_back_to_global())
                      .arg(Arg::option("username").short_name('u').help("Username"))
                      .arg(Arg::option("password").short_name('p').help("Password"))
                      .arg(Arg::option("api_key")
                               .help("Use an API key instead of username/password")
                               .falls_back_to_global())
                      .arg(Arg::flag("token_only")
                               .help("Print only the minted JWT to stdout and do not write the config file")))
      .subcommand(Command("logout").about("Log out and clear stored credentials"))
      .subcommand(Command("status").about("Show current authentication status"))
      .subcommand(Command("verify").about("Verify the stored token is still valid"));
  return auth;
}

Result<AuthCommand, ReadError> parse_auth_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "login") {
    AuthLogin login;
    login.url = m.take_text("url");
    login.username = m.take_text("username");
    login.password = m.take_text("password");
    login.api_key = m.take_text("api_key");
    auto token_only = argparse::require_flag(m, "token_only");
    if (!token_only) return token_only.error();
    login.token_only = *token_only;
    return AuthCommand{std::move(login)};
  }
  if (sub->name == "logout") return AuthCommand{AuthLogout{}};
  if (sub->name == "status") return AuthCommand{AuthStatus{}};
  if (sub->name == "verify") return AuthCommand{AuthVerify{}};
  return argparse::invalid_subcommand_error(sub->name);
}

namespace {

using nlohmann::json;

json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

Result<void, CliError> save(const Config& config, const std::filesystem::path& config_file) {
  return to_cli_result(save_config(config, config_file));
}

Result<void, CliError> login_with_api_key(const AuthLogin& login, Config& config,
                                          const std::filesystem::path& config_file, OutputMode mode, Output& out) {
  if (login.url) config.url = api::trim_base_url(*login.url);
  config.api_key = *login.api_key;
  config.token.reset();
  if (auto saved = save(config, config_file); !saved) return saved;
  if (mode == OutputMode::Json) {
    out.print_json(json{{"status", "ok"}, {"method", "api_key"}, {"url", text_or_null(config.url)}});
  } else {
    out.print_success("Saved API key to config.");
  }
  return {};
}

Result<void, CliError> login_with_password(const AuthLogin& login, Config& config,
                                           const std::filesystem::path& config_file, OutputMode mode, Output& out) {
  std::string url;
  if (login.url) {
    url = api::trim_base_url(*login.url);
  } else if (config.url) {
    url = *config.url;
  } else {
    return Err{CliError::no_url()};
  }
  if (!login.username) return Err{CliError::other("--username is required")};
  if (!login.password) return Err{CliError::other("--password is required")};

  auto answer = api::login(api::new_client(url), *login.username, *login.password);
  if (!answer) return Err{CliError(std::move(answer).error())};

  if (login.token_only) {
    out.out() << answer->token << '\n';
    out.out().flush();
    return {};
  }

  config.url = url;
  config.token = answer->token;
  config.api_key.reset();
  if (auto saved = save(config, config_file); !saved) return saved;
  if (mode == OutputMode::Json) {
    out.print_json_text(api::login_response_json(*answer));
  } else {
    out.print_success("Logged in successfully.");
    out.print_field("User", answer->user.username);
    out.print_field("Role", answer->user.role);
  }
  return {};
}

Result<void, CliError> logout(Config& config, const std::filesystem::path& config_file, OutputMode mode,
                              Output& out) {
  if (config.url && config.token) {
    // Clearing the local credentials must not depend on the server agreeing.
    [[maybe_unused]] auto ignored = api::post_empty(api::new_client_with_token(*config.url, *config.token),
                                                    "/api/auth/logout");
  }
  config.token.reset();
  config.api_key.reset();
  if (auto saved = save(config, config_file); !saved) return saved;
  if (mode == OutputMode::Json) {
    out.print_json(json{{"status", "ok"}});
  } else {
    out.print_success("Logged out. Credentials cleared.");
  }
  return {};
}

std::string_view auth_method(const Config& config) {
  if (config.api_key) return "api_key";
  if (config.token) return "token";
  return "none";
}

Result<void, CliError> status(const Config& config, OutputMode mode, Output& out) {
  const std::optional<std::string> token = config.token ? std::optional(mask_secret(*config.token)) : std::nullopt;
  const std::optional<std::string> key = config.api_key ? std::optional(mask_secret(*config.api_key)) : std::nullopt;
  if (mode == OutputMode::Json) {
    out.print_json(json{{"url", text_or_null(config.url)},
                        {"auth_method", auth_method(config)},
                        {"token", text_or_null(token)},
                        {"api_key", text_or_null(key)},
                        {"default_website_id", text_or_null(config.default_website_id)}});
    return {};
  }
  out.print_heading("Auth Status");
  out.print_field("URL", config.url ? *config.url : "(not set)");
  out.print_field("Auth Method", auth_method(config));
  if (token) out.print_field("Token", *token);
  if (key) out.print_field("API Key", *key);
  if (config.default_website_id) out.print_field("Default Website", *config.default_website_id);
  return {};
}

Result<void, CliError> verify(const std::optional<api::ApiClient>& client, OutputMode mode, Output& out) {
  if (!client) return Err{CliError::not_authenticated()};
  auto answer = api::post_empty(*client, "/api/auth/verify");
  if (!answer) return Err{CliError(std::move(answer).error())};
  if (mode == OutputMode::Json) {
    out.print_json(*answer);
  } else {
    out.print_heading("Verified");
    out.print_object_fields(*answer);
  }
  return {};
}

}  // namespace

Result<void, CliError> run_auth_command(const AuthCommand& command, const std::optional<api::ApiClient>& client,
                                        Config& config, const std::filesystem::path& config_file, OutputMode mode,
                                        Output& out) {
  if (const auto* login = std::get_if<AuthLogin>(&command)) {
    if (login->api_key) return login_with_api_key(*login, config, config_file, mode, out);
    return login_with_password(*login, config, config_file, mode, out);
  }
  if (std::holds_alternative<AuthLogout>(command)) return logout(config, config_file, mode, out);
  if (std::holds_alternative<AuthStatus>(command)) return status(config, mode, out);
  return verify(client, mode, out);
}

}  // namespace vaxtel::cli

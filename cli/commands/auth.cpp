// auth: login, logout, status and verify.
#include "cli/commands/auth.hpp"

#include <nlohmann/json.hpp>

#include "api/auth.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

// Shown after the login help, through after_help.
constexpr const char* k_login_examples =
    "Examples:\n"
    "  vaxtel auth login --url https://analytics.example.com\n"
    "  vaxtel auth login --url https://analytics.example.com --username admin --password plumbo\n"
    "  vaxtel auth login --api-key <key>\n"
    "  TOKEN=$(vaxtel auth login -u admin -p plumbo --token-only)\n";

}  // namespace

namespace {

using nlohmann::json;

// An absent text becomes JSON null, so the JSON answers keep every key.
json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// The stored URL as shown: a password in it is masked like the credentials.
std::optional<std::string> shown_url(const Config& config) {
  if (!config.url) return std::nullopt;
  return mask_url_password(*config.url);
}

// Stores this run's change to the settings and keeps what the file now holds.
Result<void, CliError> store(Context& ctx, const ConfigEdit& edit) {
  // ctx.config is replaced only after update_config succeeds, with what it returned; on failure it
  // stays as it was.
  auto updated = update_config(ctx.config_file, edit);
  if (!updated) return std::move(updated).error();
  ctx.config = std::move(*updated);
  return {};
}

// The API key replaces any stored token, so this login never leaves both credentials set. The URL
// is stored, trimmed, only when --url is given.
Result<void, CliError> login_with_api_key(const AuthLogin& login, Context& ctx) {
  auto stored = store(ctx, [&](Config& config) {
    if (login.url) config.url = api::trim_base_url(*login.url);
    config.api_key = *login.api_key;
    config.token.reset();
  });
  if (!stored) return stored;
  // The URL is read back from ctx.config after the store, so it shows the stored value, masked, or
  // null.
  ctx.show_done({{"status", "ok"}, {"method", "api_key"}, {"url", text_or_null(shown_url(ctx.config))}},
                "Saved API key to config.");
  return {};
}

Result<void, CliError> login_with_password(const AuthLogin& login, Context& ctx) {
  const Config& config = ctx.config;
  Output& out = ctx.out;
  std::string url;
  // Precedence: --url, trimmed, then the stored URL as it is. With neither, the no-URL error comes
  // before username and password are checked.
  if (login.url) {
    url = api::trim_base_url(*login.url);
  } else if (config.url) {
    url = *config.url;
  } else {
    return Err{CliError::no_url()};
  }
  // Both are optional in the declaration because the API-key path uses neither; this path checks
  // them, the username first.
  if (!login.username) return Err{CliError::other("--username is required")};
  if (!login.password) return Err{CliError::other("--password is required")};

  // The client is built from the URL chosen above, so a new --url is tried before it is stored.
  auto answer = api::login(api::new_client(url), *login.username, *login.password);
  if (!answer) return std::move(answer).error();

  // --token-only prints the bare token and returns before store, so the config file and ctx.config
  // are left untouched.
  if (login.token_only) {
    out.out() << answer->token << '\n';
    out.out().flush();
    return {};
  }

  // This mirrors the API-key path: the key is cleared, so the token and the URL used are what
  // remain.
  auto stored = store(ctx, [&](Config& config) {
    config.url = url;
    config.token = answer->token;
    config.api_key.reset();
  });
  if (!stored) return stored;
  // With --json the whole login answer is printed; otherwise a success line with the user's name
  // and role.
  if (ctx.json()) {
    ctx.print_record(*answer);
  } else {
    out.print_success("Logged in successfully.");
    out.print_field("User", answer->user.username);
    out.print_field("Role", answer->user.role);
  }
  return {};
}

Result<void, CliError> run_logout(const AuthLogout&, Context& ctx) {
  const Config& config = ctx.config;
  // The server logout is tried only when both URL and token are stored, so a key-only
  // configuration sends nothing.
  if (config.url && config.token) {
    // Clearing the local credentials must not depend on the server agreeing.
    [[maybe_unused]] auto ignored = api::send(api::new_client_with_token(*config.url, *config.token), api::logout());
  }
  // Only the credentials are cleared; the URL and the default website stay.
  auto stored = store(ctx, [](Config& stored_config) {
    stored_config.token.reset();
    stored_config.api_key.reset();
  });
  if (!stored) return stored;
  ctx.show_done({{"status", "ok"}}, "Logged out. Credentials cleared.");
  return {};
}

std::string_view auth_method(const Config& config) {
  // When both are stored, the API key is the one reported.
  if (config.api_key) return "api_key";
  if (config.token) return "token";
  return "none";
}

Result<void, CliError> run_status(const AuthStatus&, Context& ctx) {
  const Config& config = ctx.config;
  Output& out = ctx.out;
  // The secrets are masked before either form is built, so neither mode shows them whole.
  const std::optional<std::string> token = config.token ? std::optional(mask_secret(*config.token)) : std::nullopt;
  const std::optional<std::string> key = config.api_key ? std::optional(mask_secret(*config.api_key)) : std::nullopt;
  // The JSON form always carries all five keys, null when unset. The text form shows the token,
  // the key and the default website only when set, and the URL as "(not set)".
  if (ctx.json()) {
    out.print_json(json{{"url", text_or_null(shown_url(config))},
                        {"auth_method", auth_method(config)},
                        {"token", text_or_null(token)},
                        {"api_key", text_or_null(key)},
                        {"default_website_id", text_or_null(config.default_website_id)}});
    return {};
  }
  out.print_heading("Auth Status");
  out.print_field("URL", shown_url(config).value_or("(not set)"));
  out.print_field("Auth Method", auth_method(config));
  if (token) out.print_field("Token", *token);
  if (key) out.print_field("API Key", *key);
  if (config.default_website_id) out.print_field("Default Website", *config.default_website_id);
  return {};
}

// Only verify uses a client; one that could not be resolved is reported here.
Result<void, CliError> run_verify(const AuthVerify&, Context& ctx) {
  // verify declares the client optional, so an unresolved client arrives here empty and becomes
  // not_authenticated, not an earlier failure.
  if (!ctx.client_if_resolved) return CliError::not_authenticated();
  return ctx.show_object(api::verify(), "Verified");
}

Result<void, CliError> run_login(const AuthLogin& login, Context& ctx) {
  // An API key, given on the line or through its global fallback, selects the key path. Anything
  // else is a password login.
  if (login.api_key) return login_with_api_key(login, ctx);
  return login_with_password(login, ctx);
}

}  // namespace

const Unit<AuthCommand>& describe(tag<AuthCommand>) {
  // Built once, on the first call; later calls return the same group.
  static const Group<AuthCommand> auth = [] {
    Group<AuthCommand> declared(command_name(tag<AuthCommand>{}));
    // The subcommands resolve nothing: login and logout must not send a login with
    // VAXTEL_USERNAME and VAXTEL_PASSWORD for nothing.
    declared.about("Authentication: login, logout, verify")
        .needs(k_needs_nothing)
        .sub(Sub<AuthLogin>("login", run_login)
                 .about("Log in to an Vaxtel instance")
                 .after_help(k_login_examples)
                 .arg(opt("url", &AuthLogin::url).help("Vaxtel instance URL").falls_back_to_global())
                 .arg(opt("username", &AuthLogin::username).short_name('u').help("Username"))
                 .arg(opt("password", &AuthLogin::password).short_name('p').help("Password").secret())
                 .arg(opt("api_key", &AuthLogin::api_key)
                          .help("Use an API key instead of username/password")
                          .secret()
                          .falls_back_to_global())
                 .arg(flag("token_only", &AuthLogin::token_only)
                          .help("Print only the minted JWT to stdout and do not write the config file")))
        .sub(Sub<AuthLogout>("logout", run_logout).about("Log out and clear stored credentials"))
        .sub(Sub<AuthStatus>("status", run_status).about("Show current authentication status"))
        // A client that cannot be had is dropped; verify then reports it missing.
        .sub(Sub<AuthVerify>("verify", run_verify)
                 .about("Verify the stored token is still valid")
                 .needs({.client = Need::optional}));
    return declared;
  }();
  return auth;
}

}  // namespace vaxtel::cli

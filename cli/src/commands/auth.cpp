// auth: login, logout, status and verify.
#include "commands/auth.hpp"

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

}  // namespace vaxtel::cli

#pragma once
// auth: login, logout, status and verify. Argument records, definitions, reading, and the
// command itself.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/client.hpp"
#include "cli/config.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// `url` and `api_key` hold the global `--url` / `--api-key` value (or their bound
// variables') when the login's own option is not given.
struct AuthLogin {
  std::optional<std::string> url;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> api_key;
  bool token_only = false;
  bool operator==(const AuthLogin&) const = default;
};
struct AuthLogout {
  bool operator==(const AuthLogout&) const = default;
};
struct AuthStatus {
  bool operator==(const AuthStatus&) const = default;
};
struct AuthVerify {
  bool operator==(const AuthVerify&) const = default;
};
using AuthCommand = std::variant<AuthLogin, AuthLogout, AuthStatus, AuthVerify>;

// Adds login, logout, status and verify to `auth`; cannot fail.
argparse::Command build_auth_commands(argparse::Command auth);

// Reads the matches of `auth`; fails with a missing-subcommand, invalid-subcommand or
// missing-argument error when they disagree with the definition.
Result<AuthCommand, argparse::ReadError> parse_auth_command(argparse::Matches& matches);

// Runs one auth subcommand on `config`, the record loaded from `config_file`.
// - login with an API key stores it (and the login's URL when given) without a request;
//   otherwise it needs a URL (the login's, else the stored one), a username and a password,
//   exchanges them for a token and stores URL and token, or with `token_only` prints the
//   token alone on standard output and stores nothing.
// - logout tells the server (only when a URL and a token are stored; its answer is
//   ignored) and clears both credentials.
// - status prints the stored settings, secrets masked.
// - verify asks the server with `client`, the only subcommand that uses it.
// Fails with NoUrl, Other "--username is required" / "--password is required", Api (the
// login's or verify's failure), NotAuthenticated (verify without `client`), or Config
// when the file cannot be written. Prints nothing on failure.
Result<void, CliError> run_auth_command(const AuthCommand& command, const std::optional<api::ApiClient>& client,
                                        Config& config, const std::filesystem::path& config_file, OutputMode mode,
                                        Output& out);

}  // namespace vaxtel::cli

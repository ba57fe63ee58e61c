#pragma once
// auth: login, logout, status and verify. Argument records, definitions and reading.

#include <optional>
#include <string>
#include <variant>

#include "argparse/definition.hpp"
#include "argparse/matches.hpp"
#include "argparse/reading.hpp"
#include "result.hpp"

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

}  // namespace vaxtel::cli

#pragma once
// auth: login, logout, status and verify. Argument records and their declaration.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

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

// The declaration of `auth` and its four subcommands, which work on the configuration
// file:
// - login with an API key stores it (and the login's URL when given) without a request;
//   otherwise it needs a URL (the login's, else the stored one), a username and a password,
//   exchanges them for a token and stores URL and token, or with `token_only` prints the
//   token alone on standard output and stores nothing.
// - logout tells the server (only when a URL and a token are stored; its answer is
//   ignored) and clears both credentials.
// - status prints the stored settings, secrets masked.
// - verify asks the server, the only subcommand that uses a client.
// They fail with NoUrl, Other "--username is required" / "--password is required", Api
// (the login's or verify's failure), NotAuthenticated (verify without a client), or Config
// when the file cannot be written, and print nothing on failure.
const Unit<AuthCommand>& describe(tag<AuthCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<AuthCommand>) { return "auth"; }

}  // namespace vaxtel::cli

#pragma once
// api: raw requests to any path of the server. Argument record, definition, reading, and
// the command itself.

#include <iostream>
#include <optional>
#include <string>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/client.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

namespace vaxtel::cli::cmd {

// All as typed: the method is not checked, the path may be absolute, the body may be
// "@file" or "@-" and is read later.
struct Api {
  std::string method;
  std::string path;
  std::optional<std::string> body;
  bool operator==(const Api&) const = default;
};

}  // namespace vaxtel::cli::cmd

namespace vaxtel::cli {

// Adds the arguments of `api`; cannot fail.
argparse::Command build_api_command(argparse::Command api);

// Reads the matches of `api`; fails with a missing-argument error when they disagree with
// the definition.
Result<cmd::Api, argparse::ReadError> parse_api_command(argparse::Matches& matches);

// Sends the request `args` describes with `client` (see api::request_raw: the credential
// only to the base URL's origin) and prints the answer as JSON on standard output, in
// either mode. The body is read first, "@-" from `stdin_stream`. Fails with Other when the
// body cannot be read, or with Api (unknown method, body not JSON, transport, a status
// outside 200-299 with the whole answer). Prints nothing on failure.
Result<void, CliError> run_api_command(const cmd::Api& args, const api::ApiClient& client, Output& out,
                                       std::istream& stdin_stream = std::cin);

}  // namespace vaxtel::cli

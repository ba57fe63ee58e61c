#pragma once
// api: raw requests to any path of the server. Argument record, definition and reading.

#include <optional>
#include <string>

#include "argparse/definition.hpp"
#include "argparse/matches.hpp"
#include "argparse/reading.hpp"
#include "result.hpp"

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

}  // namespace vaxtel::cli

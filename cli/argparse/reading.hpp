#pragma once
// What the readers that turn matches into records use: the error kinds of the parser
// and the reading error.

#include <cstdint>
#include <string>
#include <string_view>

#include "api/result.hpp"
#include "cli/argparse/matches.hpp"

namespace vaxtel::cli::argparse {

enum class ErrorKind {
  unknown_argument,
  invalid_subcommand,
  missing_value,
  unexpected_value,
  invalid_value,
  repeated_argument,
  missing_required_argument,
  missing_subcommand,
  invalid_utf8,
};

// A failure of a reader: one of the kinds missing_subcommand, invalid_subcommand and
// missing_required_argument, with its message (without the "error: " prefix).
struct ReadError {
  ErrorKind kind;
  std::string message;

  bool operator==(const ReadError&) const = default;
};

// "a subcommand is required but one was not provided"
ReadError missing_subcommand_error();
// "the subcommand '{name}' wasn't recognized"
ReadError invalid_subcommand_error(std::string_view name);
// "the following required argument was not provided: {id}"
ReadError missing_argument_error(std::string_view id);

}  // namespace vaxtel::cli::argparse

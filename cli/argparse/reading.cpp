// The reading errors.
#include "cli/argparse/reading.hpp"

namespace vaxtel::cli::argparse {

// Each builder pairs the kind with its fixed message, so comparing two errors with == checks both.
ReadError missing_subcommand_error() {
  return {ErrorKind::missing_subcommand, "a subcommand is required but one was not provided"};
}

// The name is spliced in as given, between single quotes, without any escaping.
ReadError invalid_subcommand_error(std::string_view name) {
  return {ErrorKind::invalid_subcommand, "the subcommand '" + std::string(name) + "' wasn't recognized"};
}

ReadError missing_argument_error(std::string_view id) {
  return {ErrorKind::missing_required_argument, "the following required argument was not provided: " + std::string(id)};
}

}  // namespace vaxtel::cli::argparse

// Reading errors and the required-value helpers.
#include "cli/argparse/reading.hpp"

namespace vaxtel::cli::argparse {

ReadError missing_subcommand_error() {
  return {ErrorKind::missing_subcommand, "a subcommand is required but one was not provided"};
}

ReadError invalid_subcommand_error(std::string_view name) {
  return {ErrorKind::invalid_subcommand,
          "the subcommand '" + std::string(name) + "' wasn't recognized"};
}

ReadError missing_argument_error(std::string_view id) {
  return {ErrorKind::missing_required_argument,
          "the following required argument was not provided: " + std::string(id)};
}

Result<std::string, ReadError> require_text(Matches& matches, std::string_view id) {
  auto value = matches.take_text(id);
  if (!value) return missing_argument_error(id);
  return std::move(*value);
}

Result<std::int64_t, ReadError> require_i64(Matches& matches, std::string_view id) {
  auto value = matches.take_i64(id);
  if (!value) return missing_argument_error(id);
  return *value;
}

Result<bool, ReadError> require_flag(Matches& matches, std::string_view id) {
  auto value = matches.take_flag(id);
  if (!value) return missing_argument_error(id);
  return *value;
}

}  // namespace vaxtel::cli::argparse

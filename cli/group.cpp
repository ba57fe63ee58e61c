// The pieces of the command shape that are not templates.
#include "cli/group.hpp"

#include <fmt/format.h>

namespace vaxtel::cli {

CliError not_available(std::string_view name) {
  return CliError::other(fmt::format("The '{}' command is not available yet", name));
}

}  // namespace vaxtel::cli

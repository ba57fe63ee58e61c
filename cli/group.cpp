// The pieces of the command shape that are not templates.
#include "cli/group.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vaxtel::cli {

CliError not_available(std::string_view name) {
  return CliError::other(fmt::format("The '{}' command is not available yet", name));
}

namespace detail {

bool names_word(const std::vector<std::string>* words, std::string_view name) {
  return words != nullptr && std::find(words->begin(), words->end(), name) != words->end();
}

}  // namespace detail

}  // namespace vaxtel::cli

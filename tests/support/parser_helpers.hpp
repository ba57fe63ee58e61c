#pragma once
// What the tests of command lines share: an environment the parser can read from a map,
// and the tail every usage error ends with.

#include <map>
#include <optional>
#include <string>

#include "cli/argparse/help.hpp"

namespace vaxtel::test {

// Each name's value in `env`, or nothing when it is not there.
inline cli::argparse::EnvLookup lookup_in(const std::map<std::string, std::string>& env) {
  return [env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// What follows the message (and tips) of a usage error of the command whose usage line
// is `usage`: "\nUsage: {usage}\n\nFor more information, try '--help'.\n".
inline std::string usage_tail(const std::string& usage) {
  return "\nUsage: " + usage + "\n\nFor more information, try '--help'.\n";
}

}  // namespace vaxtel::test

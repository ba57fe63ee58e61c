#pragma once
// What the tests of command lines share: the tail every usage error ends with.

#include <string>

namespace vaxtel::test {

// What follows the message (and tips) of a usage error of the command whose usage line
// is `usage`: "\nUsage: {usage}\n\nFor more information, try '--help'.\n".
inline std::string usage_tail(const std::string& usage) {
  return "\nUsage: " + usage + "\n\nFor more information, try '--help'.\n";
}

}  // namespace vaxtel::test

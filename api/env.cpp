// The process environment through getenv.
#include "api/env.hpp"

#include <cstdlib>

namespace vaxtel::api {

std::optional<std::string> process_env(std::string_view name) {
  // getenv would stop at the NUL and read the variable named by what precedes it.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string key(name);  // a view need not end in a NUL
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace vaxtel::api

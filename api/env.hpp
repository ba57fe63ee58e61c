#pragma once
// The environment as a function: the program hands its code the process's own, tests a
// map of their own.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vaxtel::api {

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment, as an EnvLookup. A name holding a NUL is never set.
std::optional<std::string> process_env(std::string_view name);

}  // namespace vaxtel::api

#pragma once
// An environment held in a map, for code that reads it through an EnvLookup.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/env.hpp"

namespace vaxtel::test {

// Each name's value in `values`, or nothing when it is not there.
inline api::EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace vaxtel::test

#pragma once
// me: profile, password, websites and teams (a bare `me` means the profile). Argument
// records and their declaration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

struct MeProfile {
  bool operator==(const MeProfile&) const = default;
};
struct MePassword {
  std::optional<std::string> current;
  std::optional<std::string> new_;  // the `new` argument; `new` is a keyword here
  bool operator==(const MePassword&) const = default;
};
struct MeWebsites {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  std::optional<std::string> query;
  bool operator==(const MeWebsites&) const = default;
};
struct MeTeams {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  std::optional<std::string> query;
  bool operator==(const MeTeams&) const = default;
};
using MeCommand = std::variant<MeProfile, MePassword, MeWebsites, MeTeams>;

// The declaration of `me` and its four subcommands (a bare `me` is the profile). The
// profile and the password change's answer print as field lines or JSON; the lists print
// as a table with a pagination line, or whole as JSON. The password change fails with
// Other "--current is required" / "--new is required" before any request.
const Unit<MeCommand>& describe(tag<MeCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<MeCommand>) { return "me"; }

}  // namespace vaxtel::cli

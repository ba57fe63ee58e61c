#pragma once
// teams: list, get, create, update, delete, join, websites, links, pixels and users.
// The subcommands are not written yet: the group shows its help and accepts none.

#include "cli/group.hpp"

namespace vaxtel::cli {

// The record of the `teams` group; it has no variants until its subcommands exist.
struct TeamsCommand {
  bool operator==(const TeamsCommand&) const = default;
};

const Unit<TeamsCommand>& describe(tag<TeamsCommand>);

}  // namespace vaxtel::cli

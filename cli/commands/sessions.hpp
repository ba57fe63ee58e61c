#pragma once
// sessions: list, get, activity, properties, stats, weekly, replays and data (properties, values).
// The subcommands are not written yet: the group shows its help and accepts none.

#include "cli/group.hpp"

namespace vaxtel::cli {

// The record of the `sessions` group; it has no variants until its subcommands exist.
struct SessionsCommand {
  bool operator==(const SessionsCommand&) const = default;
};

const Unit<SessionsCommand>& describe(tag<SessionsCommand>);

}  // namespace vaxtel::cli

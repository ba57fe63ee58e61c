#pragma once
// reports: list, get, create, update, delete and the nine report runners.
// The subcommands are not written yet: the group shows its help and accepts none.

#include "cli/group.hpp"

namespace vaxtel::cli {

// The record of the `reports` group; it has no variants until its subcommands exist.
struct ReportsCommand {
  bool operator==(const ReportsCommand&) const = default;
};

const Unit<ReportsCommand>& describe(tag<ReportsCommand>);

}  // namespace vaxtel::cli

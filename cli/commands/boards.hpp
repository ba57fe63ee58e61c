#pragma once
// boards: list, get, components, scaffold, create, update and delete.
// The subcommands are not written yet: the group shows its help and accepts none.

#include "cli/group.hpp"

namespace vaxtel::cli {

// The record of the `boards` group; it has no variants until its subcommands exist.
struct BoardsCommand {
  bool operator==(const BoardsCommand&) const = default;
};

const Unit<BoardsCommand>& describe(tag<BoardsCommand>);

}  // namespace vaxtel::cli

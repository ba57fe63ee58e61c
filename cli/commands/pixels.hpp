#pragma once
// pixels: list, get, create, update and delete of tracking pixels.
// The subcommands are not written yet: the group shows its help and accepts none.

#include "cli/group.hpp"

namespace vaxtel::cli {

// The record of the `pixels` group; it has no variants until its subcommands exist.
struct PixelsCommand {
  bool operator==(const PixelsCommand&) const = default;
};

const Unit<PixelsCommand>& describe(tag<PixelsCommand>);

}  // namespace vaxtel::cli

#pragma once
// segments: list, get, create, update and delete.
// The subcommands are not written yet: the group shows its help and accepts none.

#include "cli/group.hpp"

namespace vaxtel::cli {

// The record of the `segments` group; it has no variants until its subcommands exist.
struct SegmentsCommand {
  bool operator==(const SegmentsCommand&) const = default;
};

const Unit<SegmentsCommand>& describe(tag<SegmentsCommand>);

}  // namespace vaxtel::cli

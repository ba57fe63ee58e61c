#pragma once
// links: list, get, create, update and delete of short links.
// The subcommands are not written yet: the group shows its help and accepts none.

#include "cli/group.hpp"

namespace vaxtel::cli {

// The record of the `links` group; it has no variants until its subcommands exist.
struct LinksCommand {
  bool operator==(const LinksCommand&) const = default;
};

const Unit<LinksCommand>& describe(tag<LinksCommand>);

}  // namespace vaxtel::cli

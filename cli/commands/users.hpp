#pragma once
// users: list, get, create, update, delete, websites and teams.
// The subcommands are not written yet: the group shows its help and accepts none.

#include "cli/group.hpp"

namespace vaxtel::cli {

// The record of the `users` group; it has no variants until its subcommands exist.
struct UsersCommand {
  bool operator==(const UsersCommand&) const = default;
};

const Unit<UsersCommand>& describe(tag<UsersCommand>);

}  // namespace vaxtel::cli

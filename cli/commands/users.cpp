// users: list, get, create, update, delete, websites and teams.
#include "cli/commands/users.hpp"

namespace vaxtel::cli {

const Unit<UsersCommand>& describe(tag<UsersCommand>) {
  static const Sub<UsersCommand> users = [] {
    Sub<UsersCommand> declared("users", nullptr);
    declared.about("User management (admin)")
        .needs(k_needs_client)
        .pending_group();
    return declared;
  }();
  return users;
}

}  // namespace vaxtel::cli

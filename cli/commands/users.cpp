// users: list, get, create, update, delete, websites and teams.
#include "cli/commands/users.hpp"

namespace vaxtel::cli {

namespace {

Result<void, CliError> run_pending(const UsersCommand&, Context&) { return not_available("users"); }

}  // namespace

const Unit<UsersCommand>& describe(tag<UsersCommand>) {
  static const Sub<UsersCommand> users = [] {
    Sub<UsersCommand> declared("users", run_pending);
    declared.about("User management (admin)")
        .needs(k_needs_client)
        .pending_group();
    return declared;
  }();
  return users;
}

}  // namespace vaxtel::cli

// teams: list, get, create, update, delete, join, websites, links, pixels and users.
#include "cli/commands/teams.hpp"

namespace vaxtel::cli {

const Unit<TeamsCommand>& describe(tag<TeamsCommand>) {
  static const Sub<TeamsCommand> teams = [] {
    Sub<TeamsCommand> declared("teams", nullptr);
    declared.about("Team management")
        .needs(k_needs_client)
        .pending_group();
    return declared;
  }();
  return teams;
}

}  // namespace vaxtel::cli

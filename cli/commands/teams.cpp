// teams: list, get, create, update, delete, join, websites, links, pixels and users.
#include "cli/commands/teams.hpp"

namespace vaxtel::cli {

namespace {

Result<void, CliError> run_pending(const TeamsCommand&, Context&) { return not_available("teams"); }

}  // namespace

const Unit<TeamsCommand>& describe(tag<TeamsCommand>) {
  static const Sub<TeamsCommand> teams = [] {
    Sub<TeamsCommand> declared("teams", run_pending);
    declared.about("Team management")
        .needs(k_needs_client)
        .pending_group();
    return declared;
  }();
  return teams;
}

}  // namespace vaxtel::cli

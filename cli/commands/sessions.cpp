// sessions: list, get, activity, properties, stats, weekly, replays and data (properties, values).
#include "cli/commands/sessions.hpp"

namespace vaxtel::cli {

namespace {

Result<void, CliError> run_pending(const SessionsCommand&, Context&) { return not_available("sessions"); }

}  // namespace

const Unit<SessionsCommand>& describe(tag<SessionsCommand>) {
  static const Sub<SessionsCommand> sessions = [] {
    Sub<SessionsCommand> declared("sessions", run_pending);
    declared.about("Session analytics")
        .needs(k_needs_website)
        .pending_group();
    return declared;
  }();
  return sessions;
}

}  // namespace vaxtel::cli

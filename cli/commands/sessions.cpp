// sessions: list, get, activity, properties, stats, weekly, replays and data (properties, values).
#include "cli/commands/sessions.hpp"

namespace vaxtel::cli {

const Unit<SessionsCommand>& describe(tag<SessionsCommand>) {
  static const Sub<SessionsCommand> sessions = [] {
    Sub<SessionsCommand> declared("sessions", nullptr);
    declared.about("Session analytics")
        .needs(k_needs_website)
        .pending_group();
    return declared;
  }();
  return sessions;
}

}  // namespace vaxtel::cli

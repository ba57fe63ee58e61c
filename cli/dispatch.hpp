#pragma once
// The dispatch: resolve what the chosen command's declaration needs (server URL, then
// client, then website id), build its context, run it.

#include <iostream>

#include "api/result.hpp"
#include "cli/config.hpp"
#include "cli/dates.hpp"
#include "cli/definition.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"

namespace vaxtel::cli {

// Runs the command chosen in `cli`, printing through `out`. Loads the configuration file
// (config_path(env)) first, so an unreadable or malformed file fails every command with
// Config. Then resolves, in the order URL, credentials, website id, what the command's
// declaration needs, and fails with the first that is missing (NoUrl, NotAuthenticated
// or a login failure, NoWebsite) before the command runs; what it needs optionally is
// resolved when it can be. Otherwise returns the command's own result. `in` is standard
// input and `now` the clock the command sees. Prints nothing itself and never exits.
Result<void, CliError> run(Cli cli, Output& out, const EnvLookup& env = process_env, std::istream& in = std::cin,
                           const Clock& now = system_now);

}  // namespace vaxtel::cli

#pragma once
// The top-level dispatch: one arm per top-level command, each resolving what its command
// needs (server URL, then client, then website id) before running it.

#include "cli/config.hpp"
#include "cli/definition.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// Runs the command chosen in `cli`, printing through `out`. Loads the configuration file
// (config_path(env)) first, so an unreadable or malformed file fails every command with
// Config. Each arm then resolves, in the order URL, credentials, website id, what its
// command needs, and fails with the first that is missing (NoUrl, NotAuthenticated or a
// login failure, NoWebsite) before the command runs. Otherwise returns the command's own
// result. Prints nothing itself and never exits.
Result<void, CliError> run(Cli cli, Output& out, const EnvLookup& env = process_env);

}  // namespace vaxtel::cli

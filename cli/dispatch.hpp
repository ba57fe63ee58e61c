#pragma once
// The dispatch: resolve what the chosen command's declaration needs (server URL, then
// client, then website id), build its context, run it.

#include "api/result.hpp"
#include "cli/config.hpp"
#include "cli/dates.hpp"
#include "cli/definition.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "cli/stdin_stream.hpp"

namespace vaxtel::cli {

// What a run takes from its surroundings besides the command line and the output.
struct Surroundings {
  EnvLookup env = process_env;
  Input in;  // standard input unless given
  Clock now = system_now;
  bool stdout_is_terminal = false;
};

// Runs the command chosen in `cli`, printing through `out`. Finds the configuration file
// (config_path(env)) and loads it first, so that no folder for it, or an unreadable,
// malformed or untrusted file (see load_config), fails every command with Config. Then
// makes the command's early check, and resolves, in the order URL, credentials, website
// id, what the command's declaration needs, failing with the first that is missing (NoUrl,
// NotAuthenticated or a login failure, NoWebsite) before the command runs; what it needs
// optionally is resolved when it can be. Otherwise returns the command's own result.
// Prints nothing itself and never exits.
Result<void, CliError> run(Cli cli, Output& out, const Surroundings& around);
// The same with the process's environment and standard input, or the environment `env`.
Result<void, CliError> run(Cli cli, Output& out, const EnvLookup& env = process_env);

}  // namespace vaxtel::cli

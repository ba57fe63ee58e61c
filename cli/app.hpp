#pragma once
// One run of the program, from its surroundings: the command line, the environment,
// whether standard output is a terminal, the three streams and the clock. main() hands it
// the process's own; tests hand it theirs and run the whole program in-process.

#include <string>
#include <vector>

#include "cli/config.hpp"
#include "cli/dates.hpp"
#include "cli/output.hpp"
#include "cli/stdin_stream.hpp"

namespace vaxtel::cli {

// The exit statuses of the program, here for run_app and main alike.
inline constexpr int k_exit_success = 0;  // success, help and version
inline constexpr int k_exit_failure = 1;  // a failed command, or output that did not all arrive
inline constexpr int k_exit_usage = 2;    // a usage error
inline constexpr int k_exit_fatal = 101;  // an internal error that reached main

struct AppRun {
  std::vector<std::string> args;  // args[0] is the program's path
  EnvLookup env = process_env;
  bool stdout_is_terminal = false;
  Input in;  // standard input unless given
  TextOut out;
  TextOut err;
  Clock now = system_now;
};

// Parses the command line (a usage error, help or the version ends it there), decides
// colour, installs logging with --verbose (on `err`, until the run ends), runs the
// command and reports its failure (running out of memory while the command runs is one,
// "Out of memory"). Returns the exit status: k_exit_success for success, help and
// version, k_exit_failure for a failed command, k_exit_usage for a usage error.
int run_app(const AppRun& run);

}  // namespace vaxtel::cli

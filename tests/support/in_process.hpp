// The whole program run in-process, from the command line to the exit status: parse,
// dispatch and printing, with a clean environment, a throw-away home folder, standard
// input, a clock and colour chosen by the test. And one table type for the cases of a
// command group against the loopback server, with its checker.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_server.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {

struct InProcessOptions {
  // The whole environment besides HOME and XDG_CONFIG_HOME (which point into `home`).
  std::map<std::string, std::string> env;
  std::string stdin_text;
  // Standard output counts as a terminal (colour on unless the environment says no).
  bool terminal = false;
  // The instant "now" is; nullopt: the system clock.
  std::optional<std::chrono::system_clock::time_point> now;
  // Folders for HOME and XDG_CONFIG_HOME; a fresh TestHome per run when null.
  TestHome* home = nullptr;
};

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Exit status and both streams, for failure messages: `EXPECT_EQ(..) << outcome`.
std::ostream& operator<<(std::ostream& os, const Outcome& outcome);

// Runs `vaxtel` with `args` (argv[1..]) in this process and returns what it printed and
// its exit status.
Outcome run_in_process(const std::vector<std::string>& args, const InProcessOptions& options = {});

// One case of a command group: the arguments, the one request it must send (none when
// `route` is empty) with the canned answer, and what it must print.
struct GroupCase {
  std::string name;
  std::vector<std::string> args;       // after the table's common arguments
  std::string method = "GET";
  std::string route;                   // path and exact query ("/api/x?" for none); empty: nothing sent
  int status = 200;
  std::string reply;
  std::optional<std::string> want_body;  // the request body, byte for byte
  std::string want_out;
  std::string want_err;
  int want_exit = 0;
  std::string stdin_text;
};

// Runs each case with `common` before its own arguments against `server` (a route per
// case, which must be used exactly once; or, without a route, no request at all) and
// compares both streams, the exit status and the body sent. `options` apply to every run.
void check_cases(FakeServer& server, const std::vector<std::string>& common, const std::vector<GroupCase>& cases,
                 InProcessOptions options = {});

}  // namespace vaxtel::test

// The whole program run in-process, from the command line to the exit status: parse,
// dispatch and printing, with a clean environment and a throw-away home folder as the
// binary runner gives it. And table types for the cases of a command group against the
// loopback server (what it prints, how it fails), with their checkers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/fake_server.hpp"
#include "tests/support/parser_helpers.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {

// Runs `vaxtel` with `args` (argv[1..]) in this process, as run_cli runs the binary: the
// environment holds HOME, XDG_CONFIG_HOME and `opts.env` only (PATH is not needed);
// `stdout_tty` makes standard output count as a terminal; `now` fixes the clock. `program`
// and `timeout` do not apply. Standard input is `stdin_text`, or empty. Standard error goes
// to `err_stream` when it is set, and `RunResult::err` stays empty.
RunResult run_in_process(const std::vector<std::string>& args, const RunOptions& opts = {});

// A request a case sends besides the one of its `route` (if any), with its canned answer;
// when `body` or `headers` are given, only a request carrying them gets it.
struct AlsoSent {
  std::string method = "GET";
  std::string route;  // as GroupCase::route
  int status = 200;
  std::string reply;
  std::optional<std::string> body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// One case of a command group: the arguments, the one request it must send (none when
// `route` is empty; more, or only those, in `also_sent`) with the canned answer and the
// headers it must carry, and what it must print.
struct GroupCase {
  std::string name;
  std::vector<std::string> args;  // after the table's common arguments
  std::string method = "GET";
  std::string route;  // path and exact query ("/api/x?" for none); empty: nothing sent
  int status = 200;
  std::string reply;
  std::optional<std::string> want_body;  // the body of each request, byte for byte
  std::string want_out;
  std::string want_err;
  int want_exit = 0;
  std::optional<std::string> stdin_text;
  // Headers of each request (any case): each with exactly this first value, or absent (nullopt).
  std::vector<std::pair<std::string, std::optional<std::string>>> want_headers;
  std::map<std::string, std::string> env;  // added to (and winning over) the run's own
  std::vector<AlsoSent> also_sent;         // sent by the same run too, in any order
  // The configuration file's text, written before the run; and what it must hold after it.
  std::optional<std::string> config_file;
  std::optional<std::string> want_config_file;
};

// Runs each case in-process with `common` before its own arguments against `server` (a
// route per case and each of its `also_sent`, each of which must be used exactly once;
// or, without any, no request at all) and compares both streams, the exit status,
// the bodies and the headers sent. `opts` apply to every run; a case with a configuration
// file runs in `opts.home`, or in a home of its own when that is null.
void check_cases(FakeServer& server, const std::vector<std::string>& common, const std::vector<GroupCase>& cases,
                 const RunOptions& opts = {});

// The parser's report of a usage error as the program prints it: "error: {message}", a
// blank line, "Usage: {usage}" and the pointer to --help.
std::string usage_error(const std::string& message, const std::string& usage);

// One failing case of a command group: the arguments, the one request it sends first
// (none when `route` is empty; more in `also_sent`) with the canned answer, and the
// message the run ends with.
struct FailureCase {
  std::string name;
  std::vector<std::string> args;  // after the table's common arguments
  std::string method = "GET";
  std::string route;  // path and exact query; empty: nothing sent
  int status = 200;
  std::string reply;
  std::string want;                       // the final report, without its line end
  std::optional<std::string> stdin_text;  // both runs' standard input, instead of the table's
  std::vector<AlsoSent> also_sent;        // sent by each run too, in any order
};

// Runs each case twice against `server`, as it is and with "--json" added last: each run
// must end with status 1 and print only `want` (on standard error) or only {"error": want}
// (on standard output), and must send the case's requests once each or, without a route,
// none.
void check_failures(FakeServer& server, const std::vector<std::string>& common, const std::vector<FailureCase>& cases,
                    const RunOptions& opts = {});

// The messages of the log lines of `logger` in `err` (as --verbose writes them without
// colour), each without its time stamp, level and logger name.
std::vector<std::string> log_messages(const std::string& err, std::string_view logger = "vaxtel_api::client");

}  // namespace vaxtel::test

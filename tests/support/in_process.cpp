// The in-process runner and the group-case checkers.
#include "tests/support/in_process.hpp"

#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/app.hpp"
#include "tests/support/env_lookup.hpp"

namespace vaxtel::test {
namespace {

// The route of `also` on `server`, answering as it says.
Route& add_route(FakeServer& server, const AlsoSent& also) {
  // Each optional part narrows which request the route answers; the route itself is returned so
  // that check_failures can chain times(2) onto it.
  Route& route = server.on(also.method, also.route);
  if (also.body) route.with_body(*also.body);
  for (const auto& [name, value] : also.headers) route.with_header(name, value);
  return route.reply(also.status, also.reply);
}

}  // namespace

RunResult run_in_process(const std::vector<std::string>& args, const RunOptions& opts) {
  std::optional<TestHome> own_home;
  TestHome* home = opts.home;
  // Without a caller's home, a fresh TestHome lives in own_home until this function returns, so
  // its folders are removed after the run; a caller's home keeps its files across runs.
  if (home == nullptr) home = &own_home.emplace();
  // Built like run_cli's child environment but without PATH: the two home variables first, then
  // opts.env overriding them, then unset_env removing names, so unset_env wins over env for the
  // same name.
  std::map<std::string, std::string> env;
  env["HOME"] = home->home().string();
  env["XDG_CONFIG_HOME"] = home->config_home().string();
  for (const auto& [name, value] : opts.env) env[name] = value;
  for (const auto& name : opts.unset_env) env.erase(name);

  // An absent stdin_text and an empty one both give an empty input stream here, whereas run_cli
  // gives /dev/null for nullopt.
  std::istringstream in(opts.stdin_text.value_or(""));
  std::ostringstream out;
  std::ostringstream err;
  // argv[0] is fixed so that `args` lines up with argv[1..], as it does for the spawned binary.
  std::vector<std::string> argv = {"vaxtel"};
  argv.insert(argv.end(), args.begin(), args.end());
  // The streams are bound by reference and outlive run_app as locals; with err_stream set,
  // standard error goes there and result.err stays empty.
  cli::AppRun run{.args = std::move(argv),
                  .env = env_of(std::move(env)),
                  .stdout_is_terminal = opts.stdout_tty,
                  .in = in,
                  .out = out,
                  .err = opts.err_stream != nullptr ? *opts.err_stream : err};
  // Only a fixed instant replaces the clock: every call of run.now returns the same value, so a
  // run that reads the time twice sees no time pass.
  if (opts.now) {
    const auto now = *opts.now;
    run.now = [now] { return now; };
  }
  RunResult result;
  result.exit_code = cli::run_app(run);
  result.out = out.str();
  result.err = err.str();
  return result;
}

void check_cases(FakeServer& server, const std::vector<std::string>& common, const std::vector<GroupCase>& cases,
                 const RunOptions& opts) {
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests are counted from here, so requests from earlier cases on the shared server are not
    // checked again.
    const std::size_t before = server.requests().size();
    // This route has no body or header conditions; an empty route sets up nothing and means the
    // case must send no request of its own.
    if (!c.route.empty()) server.on(c.method, c.route).reply(c.status, c.reply);
    for (const AlsoSent& also : c.also_sent) add_route(server, also);
    std::vector<std::string> args = common;
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A copy per case, so one case's stdin_text and env never reach the next case.
    RunOptions run_opts = opts;
    if (c.stdin_text) run_opts.stdin_text = c.stdin_text;
    for (const auto& [name, value] : c.env) run_opts.env[name] = value;
    std::optional<TestHome> own_home;
    // own_home lives only for this iteration, so a home made here is removed after the case; a
    // home from opts is reused, and the file written into it stays for later cases.
    if ((c.config_file || c.want_config_file) && run_opts.home == nullptr) run_opts.home = &own_home.emplace();
    // A lambda, because run_opts.home may be null when neither config field is set; it is only
    // called when one is, and then a home exists.
    const auto config_file = [&] { return run_opts.home->config_home() / "vaxtel" / "config.toml"; };
    if (c.config_file) write_file(config_file(), *c.config_file);
    const RunResult got = run_in_process(args, run_opts);
    EXPECT_EQ(got.exit_code, c.want_exit) << got;
    EXPECT_EQ(got.out, c.want_out);
    EXPECT_EQ(got.err, c.want_err);
    if (c.want_config_file) {
      EXPECT_EQ(read_file(config_file()), *c.want_config_file) << "the configuration file";
    }
    const auto requests = server.requests();
    // Each route must get exactly one request: for example, a route plus two also_sent entries
    // expects three new requests.
    const std::size_t routes = (c.route.empty() ? 0 : 1) + c.also_sent.size();
    if (routes == 0) {
      // gtest builds the message only on failure, and that happens only when the count grew, so
      // requests.back() is never read from an empty list.
      EXPECT_EQ(requests.size(), before) << "a request was sent: " << requests.back().describe();
      continue;
    }
    // A fatal failure returns from check_cases, skipping the remaining cases and server.verify();
    // the loop below indexes requests by the checked count.
    ASSERT_EQ(requests.size(), before + routes) << "expected one request for each route";
    // want_body and want_headers apply to every new request of the case, also_sent ones included.
    for (std::size_t i = before; i < requests.size(); ++i) {
      if (c.want_body) {
        EXPECT_EQ(requests[i].body, *c.want_body) << requests[i].describe();
      }
      for (const auto& [name, value] : c.want_headers) {
        EXPECT_EQ(requests[i].header(name), value) << "header " << name << " of " << requests[i].describe();
      }
    }
  }
  // Runs once, after all cases, over every route the cases registered.
  server.verify();
}

// For example, "bad" and "vaxtel x" give "error: bad\n\nUsage: vaxtel x\n\nFor more information,
// try '--help'.\n".
std::string usage_error(const std::string& message, const std::string& usage) {
  return "error: " + message + "\n" + usage_tail(usage);
}

void check_failures(FakeServer& server, const std::vector<std::string>& common, const std::vector<FailureCase>& cases,
                    const RunOptions& opts) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.requests().size();
    // times(2) because each case runs twice, plain and with --json, and both runs send the same
    // requests.
    if (!c.route.empty()) server.on(c.method, c.route).reply(c.status, c.reply).times(2);
    for (const AlsoSent& also : c.also_sent) add_route(server, also).times(2);
    std::vector<std::string> args = common;
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunOptions run_opts = opts;
    if (c.stdin_text) run_opts.stdin_text = c.stdin_text;
    const RunResult human = run_in_process(args, run_opts);
    EXPECT_EQ(human.exit_code, 1) << human;
    EXPECT_EQ(human.out, "");
    EXPECT_EQ(human.err, c.want + "\n");
    args.push_back("--json");
    const RunResult json = run_in_process(args, run_opts);
    EXPECT_EQ(json.exit_code, 1) << json;
    // Built with the same library's dump: want "boom" expects {"error":"boom"} followed by a
    // newline.
    const nlohmann::json report = {{"error", c.want}};
    EXPECT_EQ(json.out, report.dump() + "\n");
    EXPECT_EQ(json.err, "");
    // With an empty route this is 0 whatever also_sent holds; otherwise it is one plus one per
    // also_sent entry, so a route and one extra gives 2 per run and 4 in all.
    const std::size_t each_run = c.route.empty() ? 0 : 1 + c.also_sent.size();
    EXPECT_EQ(server.requests().size(), before + 2 * each_run) << "requests sent";
  }
  server.verify();
}

std::vector<std::string> log_messages(const std::string& err, std::string_view logger) {
  // For example " vaxtel_api::client: "; the leading space keeps "x.vaxtel_api::client: " from
  // matching.
  std::string marker = " ";
  marker.append(logger).append(": ");
  std::vector<std::string> messages;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(marker);
    // Only the first occurrence on a line counts, and the message is the rest of that line; lines
    // without the marker are skipped.
    if (at != std::string::npos) messages.push_back(line.substr(at + marker.size()));
  }
  return messages;
}

}  // namespace vaxtel::test

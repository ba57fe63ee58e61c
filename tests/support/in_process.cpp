// The in-process runner and the group-case checker.
#include "tests/support/in_process.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "cli/app.hpp"

namespace vaxtel::test {

std::ostream& operator<<(std::ostream& os, const Outcome& outcome) {
  return os << "exit " << outcome.exit_code << "\n--- stdout ---\n"
            << outcome.out << "\n--- stderr ---\n"
            << outcome.err << "\n";
}

Outcome run_in_process(const std::vector<std::string>& args, const InProcessOptions& options) {
  std::optional<TestHome> own_home;
  TestHome* home = options.home;
  if (home == nullptr) home = &own_home.emplace();
  std::map<std::string, std::string> env = options.env;
  env.try_emplace("HOME", home->home().string());
  env.try_emplace("XDG_CONFIG_HOME", home->config_home().string());

  std::istringstream in(options.stdin_text);
  std::ostringstream out;
  std::ostringstream err;
  std::vector<std::string> argv = {"vaxtel"};
  argv.insert(argv.end(), args.begin(), args.end());
  cli::AppRun run{.args = std::move(argv),
                  .env = [env](const char* name) -> std::optional<std::string> {
                    const auto found = env.find(name);
                    if (found == env.end()) return std::nullopt;
                    return found->second;
                  },
                  .stdout_is_terminal = options.terminal,
                  .in = in,
                  .out = out,
                  .err = err};
  if (options.now) {
    const auto now = *options.now;
    run.now = [now] { return now; };
  }
  Outcome outcome;
  outcome.exit_code = cli::run_app(run);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

void check_cases(FakeServer& server, const std::vector<std::string>& common, const std::vector<GroupCase>& cases,
                 InProcessOptions options) {
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.requests().size();
    if (!c.route.empty()) server.on(c.method, c.route).reply(c.status, c.reply);
    std::vector<std::string> args = common;
    args.insert(args.end(), c.args.begin(), c.args.end());
    InProcessOptions run_options = options;
    if (!c.stdin_text.empty()) run_options.stdin_text = c.stdin_text;
    const Outcome got = run_in_process(args, run_options);
    EXPECT_EQ(got.exit_code, c.want_exit) << got;
    EXPECT_EQ(got.out, c.want_out);
    EXPECT_EQ(got.err, c.want_err);
    const auto requests = server.requests();
    if (c.route.empty()) {
      EXPECT_EQ(requests.size(), before) << "a request was sent: " << requests.back().describe();
      continue;
    }
    ASSERT_EQ(requests.size(), before + 1) << "expected exactly one request";
    if (c.want_body) EXPECT_EQ(requests.back().body, *c.want_body);
  }
  server.verify();
}

}  // namespace vaxtel::test

// Tests of the child-process runner: environment isolation, home folders, standard
// streams, exit status, the pseudo-terminal option and the time-out.
#include "tests/support/run_cli.hpp"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace vaxtel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Each line of env's output is split at the first '=', so a value containing '=' stays whole; a
// line without '=' maps to an empty value.
std::map<std::string, std::string> parse_env(const std::string& text) {
  std::map<std::string, std::string> vars;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    vars[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
  }
  return vars;
}

std::vector<std::string> names(const std::map<std::string, std::string>& vars) {
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name);
  return out;
}

TEST(RunCli, ChildSeesOnlyPathHomeConfigAndGivenVariables) {
  // unique_ptr because ScopedEnv cannot be copied or moved; destroying the vector at the end
  // restores every variable.
  std::vector<std::unique_ptr<ScopedEnv>> parent;
  // Each is set to "leaked" in the parent, so any of them reaching the child would show up;
  // NO_COLOR is also given through opts.env, to check that the given value wins.
  for (const char* name : {"VAXTEL_URL", "VAXTEL_TOKEN", "NO_COLOR", "TERM", "CLICOLOR_FORCE", "http_proxy",
                           "HTTPS_PROXY", "SPDLOG_LEVEL"}) {
    parent.push_back(std::make_unique<ScopedEnv>(name, "leaked"));
  }
  TestHome home;
  RunOptions opts;
  opts.program = "/usr/bin/env";
  opts.env = {{"VAXTEL_WEBSITE", "w1"}, {"NO_COLOR", "given"}};
  opts.home = &home;
  RunResult got = run_cli({}, opts);
  ASSERT_EQ(got.exit_code, 0) << got;

  auto vars = parse_env(got.out);
  EXPECT_THAT(names(vars), UnorderedElementsAre("PATH", "HOME", "XDG_CONFIG_HOME", "VAXTEL_WEBSITE", "NO_COLOR"));
  EXPECT_EQ(vars["PATH"], std::getenv("PATH"));
  EXPECT_EQ(vars["HOME"], home.home().string());
  EXPECT_EQ(vars["XDG_CONFIG_HOME"], home.config_home().string());
  EXPECT_EQ(vars["VAXTEL_WEBSITE"], "w1");
  EXPECT_EQ(vars["NO_COLOR"], "given");
  EXPECT_NE(home.home(), home.config_home());
}

TEST(RunCli, UnsetRemovesEvenTheDefaults) {
  RunOptions opts;
  opts.program = "/usr/bin/env";
  // Removal runs after the defaults are set, so even HOME and XDG_CONFIG_HOME go, and only PATH
  // remains.
  opts.unset_env = {"XDG_CONFIG_HOME", "HOME"};
  RunResult got = run_cli({}, opts);
  ASSERT_EQ(got.exit_code, 0) << got;
  EXPECT_THAT(names(parse_env(got.out)), UnorderedElementsAre("PATH"));
}

TEST(RunCli, FeedsStandardInput) {
  // Larger than any pipe buffer in both directions: only concurrent feeding and reading
  // gets all of it through `cat`.
  std::string big;
  // Grows by numbered lines until it is at least 1u << 20 = 1048576 bytes; the numbering makes a
  // lost or repeated chunk fail the comparison.
  for (int i = 0; big.size() < (1u << 20); ++i) big += std::to_string(i) + " lorem ipsum\n";
  struct Case {
    std::string name;
    std::optional<std::string> input;
    std::string want;
  };
  // "empty text" gets a pipe that is closed at once and "no input" gets /dev/null, yet both give
  // cat empty output.
  const std::vector<Case> cases = {
      {"text", "line 1\nline 2", "line 1\nline 2"},
      {"one megabyte", big, big},
      {"empty text", "", ""},
      {"no input", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions opts;
    opts.program = "/bin/cat";
    opts.stdin_text = c.input;
    RunResult got = run_cli({}, opts);
    EXPECT_EQ(got.exit_code, 0);
    EXPECT_EQ(got.err, "");
    // EXPECT_TRUE instead of EXPECT_EQ, so that a one-megabyte mismatch prints the two sizes
    // rather than both strings.
    EXPECT_TRUE(got.out == c.want) << "got " << got.out.size() << " bytes, want " << c.want.size();
  }
}

TEST(RunCli, CapturesExitStatusAndBothStreams) {
  RunOptions opts;
  opts.program = "sh";
  // Exit status 3 shows a nonzero status that is not a start failure; the error text has no
  // newline, to check that bytes are kept exactly as written.
  RunResult got = run_cli({"-c", "printf 'to out\\n'; printf 'to err' >&2; exit 3"}, opts);
  EXPECT_EQ(got.exit_code, 3);
  EXPECT_EQ(got.term_signal, 0);
  EXPECT_FALSE(got.timed_out);
  EXPECT_EQ(got.out, "to out\n");
  EXPECT_EQ(got.err, "to err");
}

TEST(RunCli, LargeOutputOnBothStreamsDoesNotBlock) {
  RunOptions opts;
  opts.program = "sh";
  // stderr first: a runner that read stdout to the end before stderr would deadlock.
  RunResult got = run_cli({"-c",
                           "head -c 300000 /dev/zero | tr '\\0' e >&2;"
                           "head -c 400000 /dev/zero | tr '\\0' o"},
                          opts);
  EXPECT_EQ(got.exit_code, 0);
  EXPECT_EQ(got.err, std::string(300000, 'e'));
  EXPECT_EQ(got.out, std::string(400000, 'o'));
}

TEST(RunCli, ReportsTheSignalThatEndedTheChild) {
  RunOptions opts;
  opts.program = "sh";
  // $$ is the shell's own pid, so the shell signals itself and ends by SIGTERM.
  RunResult got = run_cli({"-c", "kill -TERM $$"}, opts);
  EXPECT_EQ(got.exit_code, -1);
  EXPECT_EQ(got.term_signal, SIGTERM);
  EXPECT_FALSE(got.timed_out);
}

TEST(RunCli, ChildGetsDefaultSigpipe) {
  // The test process ignores SIGPIPE; a child must not inherit that, or a closed pipe
  // would show up as a write error instead of the usual signal.
  RunOptions opts;
  opts.program = "sh";
  RunResult got = run_cli({"-c", "grep SigIgn /proc/self/status"}, opts);
  ASSERT_EQ(got.exit_code, 0) << got;
  // The SigIgn line holds a hexadecimal mask of ignored signals in which signal n is bit n - 1, so
  // SIGPIPE, number 13 on Linux, is bit 12.
  std::string mask = got.out.substr(got.out.find(':') + 1);
  unsigned long long ignored = std::stoull(mask, nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << got.out;
}

TEST(RunCli, PseudoTerminalOnStandardOutput) {
  struct Case {
    std::string name;
    bool tty;
    std::string want_out;
    int want_exit;
  };
  const std::vector<Case> cases = {
      {"pipe", false, "", 1},
      {"terminal", true, "tty\nline two\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions opts;
    opts.program = "sh";
    opts.stdout_tty = c.tty;
    // stderr stays a pipe either way.
    RunResult got = run_cli({"-c", "test -t 1 && ! test -t 2 && echo tty && echo 'line two'"}, opts);
    EXPECT_EQ(got.exit_code, c.want_exit) << got;
    EXPECT_EQ(got.out, c.want_out);
  }
}

TEST(RunCli, TimeOutKillsTheChildAndItsChildren) {
  RunOptions opts;
  opts.program = "sh";
  opts.timeout = std::chrono::milliseconds(200);
  // The background sleep holds stdout open; it must be killed along with the shell.
  RunResult got = run_cli({"-c", "sleep 60 & echo $!; sleep 60"}, opts);
  EXPECT_TRUE(got.timed_out);
  EXPECT_EQ(got.term_signal, SIGKILL);
  EXPECT_EQ(got.exit_code, -1);
  ASSERT_FALSE(got.out.empty()) << got;

  // Not our child, so watch it through a pidfd; gone already is fine too.
  const pid_t grandchild = std::stoi(got.out);
  // ESRCH means the process is already gone, which also passes.
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, grandchild, 0));
  if (fd < 0) {
    EXPECT_EQ(errno, ESRCH);
    return;
  }
  pollfd watch{fd, POLLIN, 0};
  int ready;
  // A pidfd becomes readable when its process ends, so up to 10 seconds are allowed for the killed
  // grandchild to exit.
  while ((ready = ::poll(&watch, 1, 10000)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  EXPECT_EQ(ready, 1) << "background child " << grandchild << " still runs";
}

TEST(RunCli, HomeIsKeptAcrossRunsAndRemovedAfterwards) {
  std::filesystem::path home_dir;
  {
    // The inner scope ends the TestHome, so its removal can be checked after the block.
    TestHome home;
    home_dir = home.home();
    write_file(home.config_home() / "vaxtel" / "config.toml", "url = \"http://x\"\n");
    RunOptions opts;
    opts.program = "sh";
    opts.home = &home;
    RunResult first =
        run_cli({"-c", "cat \"$XDG_CONFIG_HOME/vaxtel/config.toml\"; echo saved > \"$HOME/state\""}, opts);
    EXPECT_EQ(first.out, "url = \"http://x\"\n") << first;
    RunResult second = run_cli({"-c", "cat \"$HOME/state\""}, opts);
    EXPECT_EQ(second.out, "saved\n") << second;
    EXPECT_EQ(read_file(home.home() / "state"), "saved\n");
    EXPECT_EQ(read_file(home.home() / "missing"), std::nullopt);
  }
  EXPECT_FALSE(std::filesystem::exists(home_dir));
}

TEST(RunCli, WithoutAHomeEachRunGetsAFreshOneThatIsRemoved) {
  RunOptions opts;
  opts.program = "sh";
  // ls -A also lists hidden entries, so any file left in a reused home, including another run's
  // mark, would add a line.
  const std::string script = "ls -A \"$HOME\"; echo \"$HOME\"; touch \"$HOME/mark\"";
  RunResult first = run_cli({"-c", script}, opts);
  RunResult second = run_cli({"-c", script}, opts);
  ASSERT_EQ(first.exit_code, 0) << first;
  ASSERT_EQ(second.exit_code, 0) << second;
  // Different printed paths show that each run got its own home.
  EXPECT_NE(first.out, second.out);
  for (const auto& got : {first.out, second.out}) {
    // An empty folder lists nothing, so the only line is the path.
    ASSERT_EQ(std::count(got.begin(), got.end(), '\n'), 1) << got;
    // Drops the one trailing newline to get the path echoed by the script.
    std::string home = got.substr(0, got.size() - 1);
    EXPECT_FALSE(std::filesystem::exists(home)) << home;
  }
}

TEST(RunCli, ProgramThatCannotStartFailsTheTest) {
  RunOptions opts;
  opts.program = "/nonexistent/vaxtel-no-such-program";
  RunResult got;
  // EXPECT_NONFATAL_FAILURE checks that run_cli's ADD_FAILURE fires with this text without failing
  // this test; the assignment inside the macro keeps the result.
  EXPECT_NONFATAL_FAILURE(got = run_cli({}, opts), "cannot start /nonexistent/vaxtel-no-such-program");
  EXPECT_EQ(got.exit_code, -1);
  // The strerror text for ENOENT from posix_spawnp.
  EXPECT_THAT(got.err, HasSubstr("No such file or directory"));
}

TEST(RunCli, RunsTheBuiltBinaryByDefault) {
  // An unknown option fails now and will keep failing; its wording is not pinned here.
  RunResult got = run_cli({"--no-such-option-here"});
  EXPECT_NE(got.exit_code, 0) << got;
  // Positive rules out -1, which means the program never started or was ended by a signal.
  EXPECT_GT(got.exit_code, 0) << "did not start or was killed: " << got;
  EXPECT_EQ(got.out, "");
}

}  // namespace
}  // namespace vaxtel::test

// Runs a program (by default the built vaxtel binary) as a child process with a clean
// environment and a throw-away home folder, capturing its exit status and both streams.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vaxtel::test {

// A temporary HOME and a separate XDG_CONFIG_HOME beside it, both created empty and
// removed (with everything in them) by the destructor. Reuse one across several runs to
// keep state between them (login, then status). Fails the running test when the folders
// cannot be made.
class TestHome {
 public:
  TestHome();
  ~TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::filesystem::path& home() const { return m_home; }
  const std::filesystem::path& config_home() const { return m_config_home; }

 private:
  std::filesystem::path m_root;
  std::filesystem::path m_home;
  std::filesystem::path m_config_home;
};

// Writes `content` to `path`, creating its folders; fails the running test on error.
void write_file(const std::filesystem::path& path, std::string_view content);
// The whole content of `path`; nullopt when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Sets (or with nullopt unsets) variable `name` of this process for the object's lifetime,
// then restores it. Not safe while another thread reads the environment.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_saved;
};

struct RunOptions {
  // Program to run; a name without "/" is looked up on PATH. Default: the vaxtel binary.
  std::optional<std::string> program;
  // Variables added to the child's environment, which otherwise holds only PATH (the
  // parent's), HOME and XDG_CONFIG_HOME; these override the three.
  std::map<std::string, std::string> env;
  // Variables removed after `env` is applied, e.g. "XDG_CONFIG_HOME".
  std::vector<std::string> unset_env;
  // Written to the child's standard input, then closed. nullopt: /dev/null.
  std::optional<std::string> stdin_text;
  // Give the child a pseudo-terminal (80x24, no output post-processing, so "\n" stays
  // "\n") as standard output instead of a pipe; `RunResult::out` holds what it wrote.
  bool stdout_tty = false;
  // The child's process group is killed with SIGKILL when it runs longer.
  std::chrono::milliseconds timeout{20000};
  // Folders for HOME and XDG_CONFIG_HOME; a fresh TestHome per run when null.
  TestHome* home = nullptr;
  // In-process runs only (run_in_process): the instant "now" is; nullopt: the system clock.
  std::optional<std::chrono::system_clock::time_point> now;
  // In-process runs only: where standard error goes instead of `RunResult::err`, for output
  // too large to keep whole.
  std::ostream* err_stream = nullptr;
};

struct RunResult {
  int exit_code = -1;      // exit status; -1 when ended by a signal or never started
  int term_signal = 0;     // the signal that ended the child, 0 when it exited
  bool timed_out = false;  // killed because it outran `RunOptions::timeout`
  std::string out;         // standard output (the terminal's output with `stdout_tty`)
  std::string err;         // standard error; a start failure's reason when never started
};

// Prints exit status, signal and both streams, for failure messages: `EXPECT_EQ(..) << r`.
std::ostream& operator<<(std::ostream& os, const RunResult& result);

// Runs `opts.program` with `args` (argv[1..]) and waits for it, reading standard output
// and standard error concurrently. A program that cannot be started fails the running
// test and yields exit_code -1 with the reason in `err`.
RunResult run_cli(const std::vector<std::string>& args, const RunOptions& opts = {});

}  // namespace vaxtel::test

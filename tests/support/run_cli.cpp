// Child-process runner: posix_spawn with a built environment, pipes or a pseudo-terminal,
// one poll() loop that feeds standard input and drains both outputs, and a kill on time-out.
#include "tests/support/run_cli.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include <gtest/gtest.h>

namespace vaxtel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : m_fd(fd) {}
  // The source is left at -1 so that only one Fd ever closes a given descriptor.
  Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(std::exchange(other.m_fd, -1));
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return m_fd; }
  // Descriptor 0 is valid; only negative values mean empty.
  explicit operator bool() const { return m_fd >= 0; }
  void reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd = -1;
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  // O_CLOEXEC keeps both ends out of the child except where dup2 copies them to 0, 1 or 2, because
  // dup2's copy does not carry close-on-exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return true;
}

// Needed so that drain and the stdin write in run_cli get EAGAIN instead of blocking the single
// poll loop.
void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writing to a child that stopped reading must give EPIPE, not kill the test process.
// The child gets SIGPIPE back at its default through the spawn attributes.
void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// The map lets later steps override earlier ones: the defaults, then opts.env, then unset_env,
// which can remove even PATH or HOME; the output comes out sorted by name.
std::vector<std::string> child_environment(const RunOptions& opts, const TestHome& home) {
  std::map<std::string, std::string> vars;
  const char* path = std::getenv("PATH");
  // This fallback applies when the parent has no PATH, so that programs can still be found by
  // name.
  vars["PATH"] = path ? path : "/usr/local/bin:/usr/bin:/bin";
  vars["HOME"] = home.home().string();
  vars["XDG_CONFIG_HOME"] = home.config_home().string();
  for (const auto& [name, value] : opts.env) vars[name] = value;
  for (const auto& name : opts.unset_env) vars.erase(name);
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// The pointers point into `strings`, which must outlive the result and must not change size; the
// trailing nullptr terminates argv or envp.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Reads what is available from `fd` into `sink`; resets `fd` at end of stream (EIO is how
// a pseudo-terminal's master reports that the child side is closed).
void drain(Fd& fd, std::string& sink) {
  char buffer[65536];
  for (;;) {
    // Reads until EAGAIN, because poll reported readiness only once but more than one buffer may
    // be waiting.
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // n == 0 is end of stream, and any other error, such as EIO from a pty master, is treated the
    // same way; once reset, the descriptor is no longer polled.
    fd.reset();
    return;
  }
}

struct Spawned {
  pid_t pid = -1;
  Fd stdin_write;
  Fd stdout_read;  // pipe or pseudo-terminal master
  Fd stderr_read;
  std::string error;
};

Spawned spawn_child(const std::string& program, const std::vector<std::string>& args, const RunOptions& opts,
                    const TestHome& home) {
  Spawned child;
  Fd stdin_read, stdout_write, stderr_write;
  // Only stdin_text gets a pipe; otherwise the child reads /dev/null.
  if (opts.stdin_text && !make_pipe(stdin_read, child.stdin_write)) {
    child.error = std::string("pipe: ") + std::strerror(errno);
    return child;
  }
  if (opts.stdout_tty) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    // An 80x24 window, so the child sees a terminal with a size.
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      child.error = std::string("openpty: ") + std::strerror(errno);
      return child;
    }
    // The master stays in the parent for reading and the slave becomes the child's fd 1; openpty
    // does not set close-on-exec, so both get it explicitly.
    child.stdout_read.reset(master);
    stdout_write.reset(slave);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    // If tcgetattr fails, the default mode stays, and output post-processing may turn "\n" into
    // "\r\n".
    termios mode{};
    if (::tcgetattr(slave, &mode) == 0) {
      mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // keep "\n" as written
      ::tcsetattr(slave, TCSANOW, &mode);
    }
  } else if (!make_pipe(child.stdout_read, stdout_write)) {
    child.error = std::string("pipe: ") + std::strerror(errno);
    return child;
  }
  // An early return destroys the local Fds, closing any ends made so far; pid stays -1, which
  // run_cli takes as a failed start.
  if (!make_pipe(child.stderr_read, stderr_write)) {
    child.error = std::string("pipe: ") + std::strerror(errno);
    return child;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 onto fd 0 runs in the child only; the parent's stdin_read is closed when this function
  // returns.
  if (stdin_read) {
    posix_spawn_file_actions_adddup2(&actions, stdin_read.get(), 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, stdout_write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, stderr_write.get(), 2);
  // Descriptors other code opened without close-on-exec must not keep our pipes alive.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // An empty mask keeps signals blocked in the calling thread from staying blocked in the child;
  // SIGPIPE is reset because an ignored signal survives exec.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);  // own group, so a time-out kills grandchildren too
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = child_environment(opts, home);
  auto argv = c_strings(argv_strings);
  auto envp = c_strings(env_strings);
  // posix_spawnp returns an error number instead of setting errno, hence strerror(rc) below.
  int rc = ::posix_spawnp(&child.pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The pid is set back to -1 because run_cli tests it to detect a failed start.
  if (rc != 0) {
    child.pid = -1;
    child.error = "cannot start " + program + ": " + std::strerror(rc);
  }
  // Returning closes the parent's stdin_read, stdout_write and stderr_write; the child keeps its
  // own copies, so the reads see end of stream once it and its descendants exit.
  return child;
}

}  // namespace

TestHome::TestHome() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; mkdtemp replaces the X's in place, which is why it gets the
  // string's writable data.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vaxtel-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "TestHome: mkdtemp " << pattern << ": " << std::strerror(errno);
    // m_root stays empty, so the destructor removes nothing.
    return;
  }
  m_root = pattern;
  m_home = m_root / "home";
  m_config_home = m_root / "config";
  std::error_code ec;
  std::filesystem::create_directories(m_home, ec);
  // The second folder is only tried when the first was made, so ec reports the first error.
  if (!ec) std::filesystem::create_directories(m_config_home, ec);
  if (ec) ADD_FAILURE() << "TestHome: " << ec.message();
}

TestHome::~TestHome() {
  std::error_code ec;
  // Removal errors are ignored, since a destructor cannot fail the test safely here.
  if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  // A folder error is kept in ec while the write is still tried; a single failure is reported if
  // either step failed.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  file.close();
  if (ec || !file) ADD_FAILURE() << "write_file: cannot write " << path;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Only bad() signals an error, because reaching the end of the file is the normal way the read
  // stops.
  if (file.bad()) return std::nullopt;
  return content;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
  // The old value is saved first, so the destructor either restores it or unsets a variable that
  // was absent.
  if (const char* old = std::getenv(m_name.c_str())) m_saved = old;
  if (value) {
    ::setenv(m_name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(m_name.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (m_saved) {
    ::setenv(m_name.c_str(), m_saved->c_str(), 1);
  } else {
    ::unsetenv(m_name.c_str());
  }
}

std::ostream& operator<<(std::ostream& os, const RunResult& result) {
  os << "exit " << result.exit_code;
  if (result.term_signal != 0) os << ", signal " << result.term_signal;
  if (result.timed_out) os << ", timed out";
  return os << "\n--- stdout ---\n" << result.out << "\n--- stderr ---\n" << result.err << "\n";
}

RunResult run_cli(const std::vector<std::string>& args, const RunOptions& opts) {
  // This runs before any child exists, so a child closing its stdin gives EPIPE instead of a
  // signal.
  ignore_sigpipe();
  std::optional<TestHome> own_home;
  // own_home is declared before the child is started, so a home made here lives until the function
  // returns.
  const TestHome& home = opts.home ? *opts.home : own_home.emplace();
  const std::string program = opts.program.value_or(VAXTEL_BINARY);

  RunResult result;
  Spawned child = spawn_child(program, args, opts, home);
  if (child.pid < 0) {
    ADD_FAILURE() << "run_cli: " << child.error;
    result.err = child.error;
    return result;
  }

  // Wakes poll() when the child exits; without it (old kernels) poll in short slices.
  Fd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0)));
  // Without stdin_text there is no stdin pipe, and input stays empty.
  std::string_view input = opts.stdin_text ? std::string_view(*opts.stdin_text) : "";
  if (child.stdin_write) set_nonblocking(child.stdin_write.get());
  set_nonblocking(child.stdout_read.get());
  set_nonblocking(child.stderr_read.get());

  const auto deadline = Clock::now() + opts.timeout;
  int status = 0;
  bool exited = false;
  while (!exited) {
    // Once all input is written, closing the write end gives the child end of file; this is at the
    // loop top, so an empty stdin_text closes the pipe before the first poll.
    if (child.stdin_write && input.empty()) child.stdin_write.reset();
    std::array<pollfd, 4> fds{};
    nfds_t count = 0;
    // poll skips entries whose fd is negative, so each stream keeps its fixed slot 0 to 3, and the
    // revents checks below rely on that even after a stream closes.
    auto watch = [&](const Fd& fd, short events) {
      fds[count++] = {fd ? fd.get() : -1, events, 0};  // poll skips negative descriptors
    };
    watch(child.stdout_read, POLLIN);
    watch(child.stderr_read, POLLIN);
    watch(child.stdin_write, POLLOUT);
    watch(exit_fd, POLLIN);

    // Rounding up makes 0.3 ms left wait 1 ms instead of 0; a passed deadline gives 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    int wait = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    // Without a pidfd nothing wakes poll when the child exits, so the wait is capped at 10 ms and
    // waitpid is tried on every pass.
    if (!exit_fd) wait = std::min(wait, 10);
    if (::poll(fds.data(), count, wait) < 0 && errno != EINTR) {
      ADD_FAILURE() << "run_cli: " << std::strerror(errno) << " while waiting for " << program;
      result.timed_out = true;  // nothing else ends it: treat as out of time
      ::kill(-child.pid, SIGKILL);
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }

    // Any revents, including POLLHUP or POLLERR, leads into drain, which resets the descriptor at
    // end of stream.
    if (fds[0].revents != 0) drain(child.stdout_read, result.out);
    if (fds[1].revents != 0) drain(child.stderr_read, result.err);
    if (fds[2].revents != 0) {
      // A non-blocking write may take only part of the input, and the rest waits for the next
      // POLLOUT; with SIGPIPE ignored, a closed reader shows up as EPIPE.
      ssize_t written = ::write(child.stdin_write.get(), input.data(), input.size());
      if (written > 0) {
        input.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
        child.stdin_write.reset();  // the child closed its end; the rest is dropped
        input = {};
      }
    }
    if (!exit_fd || fds[3].revents != 0) {
      pid_t reaped;
      while ((reaped = ::waitpid(child.pid, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      // waitpid returns 0 while the child still runs, so exited stays false until the child is
      // reaped.
      exited = reaped == child.pid;
    }
    // A negative pid kills the whole process group, and the blocking waitpid then leaves status
    // showing SIGKILL.
    if (!exited && Clock::now() >= deadline) {
      result.timed_out = true;
      ::kill(-child.pid, SIGKILL);
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
      exited = true;
    }
  }
  // Everything the child wrote before it ended is buffered by now; a grandchild still
  // holding the pipe open must not keep us waiting.
  if (child.stdout_read) drain(child.stdout_read, result.out);
  // Drained without waiting: O_NONBLOCK makes drain return at EAGAIN even while a grandchild keeps
  // the pipe open.
  if (child.stderr_read) drain(child.stderr_read, result.err);

  // A signalled child keeps exit_code at -1 and sets term_signal; the loop has always reaped the
  // child by this point.
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.term_signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace vaxtel::test

// The HTTPS test endpoint: certificate generation with `openssl req` and a supervised
// `openssl s_server` child whose "ACCEPT host:port" line tells us where it listens.
#include "tests/support/tls_endpoint.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

// Upper bound on how long start_server waits for the ACCEPT line; when it expires without one, the
// error says the server is silent rather than ended.
constexpr auto k_start_limit = std::chrono::seconds(15);

// Port from s_server's "ACCEPT 127.0.0.1:PORT" line; 0 until that line is complete.
int accepted_port(const std::string& output) {
  auto start = output.find("ACCEPT ");
  if (start == std::string::npos) return 0;
  auto end = output.find('\n', start);
  if (end == std::string::npos) return 0;
  auto colon = output.rfind(':', end);
  if (colon == std::string::npos || colon < start) return 0;
  return std::atoi(output.substr(colon + 1, end - colon - 1).c_str());
}

}  // namespace

TlsEndpoint::TlsEndpoint() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp rewrites the XXXXXX in place through pattern.data(), so afterwards pattern holds the
  // real folder name.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vaxtel-tls-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    m_error = "mkdtemp " + pattern + ": " + std::strerror(errno);
  } else {
    m_dir = pattern;
    m_certificate = m_dir / "cert.pem";
    m_key = m_dir / "key.pem";
    // The server is given these certificate and key paths, so it only starts once they exist. On
    // any failure m_port stays 0 and ready() is false.
    if (make_certificate()) start_server();
  }
  // ADD_FAILURE is non-fatal, so the constructor still returns and the caller can read error().
  if (!ready()) ADD_FAILURE() << "TlsEndpoint: " << m_error;
}

TlsEndpoint::~TlsEndpoint() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    // Reaping after SIGKILL retries on EINTR, so the child is gone before the port and folder
    // checks that follow destruction.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // Join only after the kill: the reader blocks in read until the child's copy of the write end
  // closes.
  if (m_reader.joinable()) m_reader.join();  // the pipe ends with the server
  std::error_code ec;
  // The error_code overload keeps removal errors from throwing out of the destructor.
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

std::string TlsEndpoint::url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }

bool TlsEndpoint::make_certificate() {
  RunOptions opts;
  opts.program = "openssl";
  RunResult made =
      run_cli({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-days", "1", "-addext",
               "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", m_key.string(), "-out", m_certificate.string()},
              opts);
  if (made.exit_code != 0) {
    m_error = "openssl req failed: " + made.err;
    return false;
  }
  return true;
}

bool TlsEndpoint::start_server() {
  // s_server inherits this; a client hanging up mid-write must not kill it.
  ::signal(SIGPIPE, SIG_IGN);
  int out[2];
  // The dup2 copies on fds 1 and 2 are not close-on-exec, so the child keeps only those and the
  // parent's pipe ends do not leak into it.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    m_error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<std::string> args{
      "openssl", "s_server", "-www", "-accept", "127.0.0.1:0", "-cert", m_certificate.string(), "-key", m_key.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The child's environment holds PATH alone; without a PATH it falls back to /usr/bin:/bin.
  std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  char* envp[] = {path.data(), nullptr};
  int rc = ::posix_spawnp(&m_pid, "openssl", &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    // Resetting m_pid keeps the destructor from signalling an unspecified pid.
    m_pid = -1;
    ::close(out[0]);
    m_error = std::string("cannot start openssl s_server: ") + std::strerror(rc);
    return false;
  }
  // The reader thread takes ownership of the read end and closes it.
  m_reader = std::thread([this, fd = out[0]] { read_output(fd); });

  std::unique_lock lock(m_mutex);
  // The wait returns on a parsed port, on end of output, or after k_start_limit. The predicate is
  // rechecked under the lock, so spurious wakeups are harmless.
  m_changed.wait_for(lock, k_start_limit, [this] { return m_output_ended || accepted_port(m_output) != 0; });
  m_port = accepted_port(m_output);
  // A failure here leaves m_pid set, so the destructor still kills a silent server.
  if (m_port == 0) {
    m_error = std::string(m_output_ended ? "openssl s_server ended" : "openssl s_server is silent") + ", output:\n" +
              m_output;
    return false;
  }
  return true;
}

void TlsEndpoint::read_output(int fd) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is retried before the lock is taken.
    if (n < 0 && errno == EINTR) continue;
    std::lock_guard lock(m_mutex);
    // Both end of file (0) and a read error end the loop. m_output_ended lets start_server stop
    // waiting early.
    if (n <= 0) {
      m_output_ended = true;
      m_changed.notify_all();
      break;
    }
    m_output.append(buffer, static_cast<std::size_t>(n));
    m_changed.notify_all();
  }
  ::close(fd);
}

}  // namespace vaxtel::test

// Entry point of the vaxtel program: parses the command line, decides colour and logging,
// runs the command and reports its failure. The only place that ends the process.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cli/app.hpp"
#include "cli/output.hpp"

namespace {

using namespace vaxtel::cli;

constexpr int k_exit_success = 0;
constexpr int k_exit_failure = 1;
constexpr int k_exit_fatal = 101;

void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// A closed standard input would be taken by the next descriptor opened (a socket of the
// HTTP client, say) and read as input. Hold its place with one open for writing only, so
// that reading it still fails as reading a closed descriptor does.
void hold_closed_stdin() {
  if (::fcntl(STDIN_FILENO, F_GETFD) != -1 || errno != EBADF) return;
  const int fd = ::open("/dev/null", O_WRONLY);
  if (fd > STDIN_FILENO) ::close(fd);
}

// Flushes `stream`; false when anything written to it was lost.
bool flushed(TextOut stream) { return stream.flush().good(); }

// A run whose output did not all arrive has not succeeded, whatever it returned: a
// closed pipe on standard output, for one (SIGPIPE is ignored so the write fails instead).
int finish(int status) {
  const bool out_ok = flushed(TextOut::standard_output());
  bool err_ok = flushed(TextOut::standard_error());
  if (!out_ok && err_ok) {
    Output().print_error("Cannot write to standard output");
    err_ok = flushed(TextOut::standard_error());
  }
  if (status == k_exit_success && (!out_ok || !err_ok)) return k_exit_failure;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  hold_closed_stdin();
  try {
    const AppRun run{.args = std::vector<std::string>(argv, argv + argc),
                     .env = process_env,
                     .stdout_is_terminal = ::isatty(STDOUT_FILENO) == 1,
                     .out = TextOut::standard_output(),
                     .err = TextOut::standard_error()};
    return finish(run_app(run));
  } catch (const std::exception& e) {
    write(stderr, std::string("vaxtel: internal error: ") + e.what() + "\n");
    return k_exit_fatal;
  }
}

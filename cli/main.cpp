// Entry point of the vaxtel program: parses the command line, decides colour and logging,
// runs the command and reports its failure. The only place that ends the process.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cli/app.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"

namespace {

using namespace vaxtel::cli;

void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// A closed standard descriptor would be taken by the next descriptor opened (a socket of
// the HTTP client, say): that socket read as our input, or our output written into it.
// Hold its place with /dev/null opened for the other direction only (`flags`), so that
// using it still fails as using a closed descriptor does. Called for 0, 1 and 2 in turn,
// before anything else opens a descriptor, so that the lowest free one is `fd` itself.
void hold_if_closed(int fd, int flags) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  const int held = ::open("/dev/null", flags);
  if (held > fd) ::close(held);
}

// Flushes `stream`; false when anything written to it was lost.
bool flushed(TextOut stream) { return stream.flush().good(); }

// A run whose output did not all arrive has not succeeded, whatever it returned: a
// closed pipe on standard output, for one (SIGPIPE is ignored so the write fails instead).
// Only a run that otherwise succeeded is told so here: a failed one has reported its
// failure already, and one failure gets one message.
int finish(int status) {
  const bool out_ok = flushed(TextOut::standard_output());
  const bool err_ok = flushed(TextOut::standard_error());
  if (status != k_exit_success || (out_ok && err_ok)) return status;
  if (!out_ok && err_ok) Output().print_error(k_standard_output_lost);
  return k_exit_failure;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  hold_if_closed(STDIN_FILENO, O_WRONLY);
  hold_if_closed(STDOUT_FILENO, O_RDONLY);
  hold_if_closed(STDERR_FILENO, O_RDONLY);
  try {
    const AppRun run{.args = std::vector<std::string>(argv, argv + argc),
                     .env = process_env,
                     .stdout_is_terminal = ::isatty(STDOUT_FILENO) == 1,
                     .out = TextOut::standard_output(),
                     .err = TextOut::standard_error()};
    return finish(run_app(run));
  } catch (const std::bad_alloc&) {
    // Out of memory outside the command (run_app reports it while the command runs): a
    // failure all the same, told in human form, as the output mode may not be known.
    Output().print_error(k_out_of_memory);
    return k_exit_failure;
  } catch (const std::exception& e) {
    write(stderr, std::string("vaxtel: internal error: ") + e.what() + "\n");
    return k_exit_fatal;
  }
}

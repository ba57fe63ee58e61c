// Whole-file reads through the POSIX calls, so a folder or a read error is reported as such.
#include "cli/system_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vaxtel::cli {

SystemError system_error(int error) { return SystemError{std::strerror(error)}; }

Result<std::string, SystemError> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      data.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      return system_error(error);
    }
  }
  ::close(fd);
  return data;
}

}  // namespace vaxtel::cli

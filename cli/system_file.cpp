// Whole-file reads through the POSIX calls, so a folder or a read error is reported as such.
#include "cli/system_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vaxtel::cli {

namespace {

// Appends the rest of `fd` to `data`.
Result<void, SystemError> read_rest(int fd, std::string& data) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      data.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return {};
    } else if (errno != EINTR) {
      return system_error(errno);
    }
  }
}

}  // namespace

SystemError system_error(int error) { return SystemError{std::strerror(error)}; }

Result<std::string, SystemError> read_whole_descriptor(int fd) {
  std::string data;
  Result<void, SystemError> read = {};
  try {
    // Sized once, so a large file is neither copied on growth nor held twice.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      data.reserve(static_cast<std::size_t>(info.st_size));
    }
    read = read_rest(fd, data);
  } catch (const std::bad_alloc&) {
    read = system_error(ENOMEM);
  } catch (const std::length_error&) {
    read = system_error(ENOMEM);
  }
  if (!read) return std::move(read).error();
  return data;
}

Result<std::string, SystemError> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  auto data = read_whole_descriptor(fd);
  ::close(fd);
  return data;
}

}  // namespace vaxtel::cli

// A stream buffer over a descriptor that throws on read errors instead of ending.
#include "cli/stdin_stream.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <streambuf>
#include <system_error>

namespace vaxtel::cli {

namespace {

class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : m_fd(fd) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
      const ssize_t got = ::read(m_fd, m_buffer, sizeof m_buffer);
      if (got > 0) {
        setg(m_buffer, m_buffer, m_buffer + got);
        return traits_type::to_int_type(*gptr());
      }
      if (got == 0) return traits_type::eof();
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A descriptor left non-blocking by whoever started us: wait for it.
        pollfd readable{m_fd, POLLIN, 0};
        ::poll(&readable, 1, -1);
        continue;
      }
      throw std::system_error(errno, std::generic_category());
    }
  }

 private:
  int m_fd;
  char m_buffer[65536];
};

class DescriptorInput : public std::istream {
 public:
  explicit DescriptorInput(int fd) : std::istream(nullptr), m_buffer(fd) {
    rdbuf(&m_buffer);
    exceptions(std::ios::badbit);
  }

 private:
  DescriptorBuffer m_buffer;
};

}  // namespace

std::istream& process_stdin() {
  static DescriptorInput in(STDIN_FILENO);
  return in;
}

}  // namespace vaxtel::cli

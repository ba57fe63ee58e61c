// A standard stream for tests of large output: it keeps the byte count, the largest single
// write and the first bytes, never the whole text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace vaxtel::test {

class CountingStream : public std::ostream {
 public:
  // Keeps the first `kept` bytes written.
  explicit CountingStream(std::size_t kept) : std::ostream(nullptr), m_buffer(kept) { rdbuf(&m_buffer); }

  // Every byte written so far.
  std::size_t size() const { return m_buffer.size; }
  // The most bytes handed over in one write.
  std::size_t largest_write() const { return m_buffer.largest; }
  // The first bytes written, at most `kept`.
  const std::string& head() const { return m_buffer.head; }

 private:
  // No buffer of its own: each write of the stream arrives here whole.
  struct Counter final : std::streambuf {
    explicit Counter(std::size_t kept) : kept(kept) {}
    std::streamsize xsputn(const char* text, std::streamsize count) override {
      const auto length = static_cast<std::size_t>(count);
      size += length;
      largest = std::max(largest, length);
      if (head.size() < kept) head.append(text, std::min(length, kept - head.size()));
      return count;
    }
    int_type overflow(int_type c) override {
      if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
      const char one = traits_type::to_char_type(c);
      xsputn(&one, 1);
      return c;
    }

    std::size_t kept;
    std::size_t size = 0;
    std::size_t largest = 0;
    std::string head;
  };

  Counter m_buffer;
};

}  // namespace vaxtel::test

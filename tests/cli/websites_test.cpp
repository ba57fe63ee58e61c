// The export's writer: every byte of a large archive, across blocks; nothing at all for a
// bad text; and a stream that stops taking bytes, midway or at the flush.
#include "cli/commands/websites.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "tests/support/base64_encode.hpp"

namespace vaxtel::cli {
namespace {

// "ok" or the error's text.
std::string outcome(const Result<void, CliError>& result) {
  return result ? "ok" : cli_error_to_string(result.error());
}

// A stream buffer that takes `room` bytes and then refuses with `error`, as a full disk or
// a closed pipe does; with `refuse_flush` it takes everything and fails the flush.
class Refusing : public std::streambuf {
 public:
  Refusing(std::size_t room, int error, bool refuse_flush = false)
      : m_room(room), m_error(error), m_refuse_flush(refuse_flush) {}
  const std::string& taken() const { return m_taken; }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), m_room - m_taken.size());
    m_taken.append(data, n);
    if (n < static_cast<std::size_t>(count)) errno = m_error;
    return static_cast<std::streamsize>(n);
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    if (!m_refuse_flush) return 0;
    errno = m_error;
    return -1;
  }

 private:
  std::size_t m_room;
  int m_error;
  bool m_refuse_flush;
  std::string m_taken;
};

// `size` bytes of every value.
std::string archive(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

// More than three blocks of 768 KiB, and a last group with padding.
const std::string k_archive = archive(2'500'001);
const std::string k_text = test::base64_encode(k_archive);

TEST(WriteExportTest, WritesEveryByteAcrossBlocks) {
  std::ostringstream out;
  EXPECT_EQ(outcome(write_export(k_text, out)), "ok");
  EXPECT_TRUE(out.str() == k_archive) << "got " << out.str().size() << " bytes of " << k_archive.size();
}

TEST(WriteExportTest, ABadTextWritesNothingEvenWhenTheFaultIsAtTheEnd) {
  std::string text = k_text;
  const std::size_t at = text.size() - 5;
  text[at] = '\n';
  std::ostringstream out;
  EXPECT_EQ(outcome(write_export(text, out)),
            "Failed to decode export data: Invalid symbol 10, offset " + std::to_string(at) + ".");
  EXPECT_EQ(out.str().size(), 0u);
}

TEST(WriteExportTest, AStreamThatStopsTakingBytesFailsTheExport) {
  struct Case {
    std::string name;
    std::size_t room;
    int error;
    bool refuse_flush;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"full in the first block", 1000, ENOSPC, false, "Failed to write export: No space left on device"},
      {"closed after two blocks", 2 * 786'432 + 1, EPIPE, false, "Failed to write export: Broken pipe"},
      {"refused at the flush", k_archive.size(), EIO, true, "Failed to write export: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Refusing buffer(c.room, c.error, c.refuse_flush);
    std::ostream out(&buffer);
    EXPECT_EQ(outcome(write_export(k_text, out)), c.want);
    EXPECT_TRUE(k_archive.starts_with(buffer.taken())) << "what arrived is the archive's start";
  }
}

}  // namespace
}  // namespace vaxtel::cli

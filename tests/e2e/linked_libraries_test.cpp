// The shared libraries the built binary names in its dynamic section (what `readelf -d`
// lists as NEEDED): each is loaded before main() on every run, so none may slip in unseen.
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace vaxtel::test {
namespace {

using ::testing::Contains;
using ::testing::StartsWith;

// What reading a dynamic section gave: the names, in order, or why they could not be read.
struct NeededLibraries {
  std::vector<std::string> names;
  std::string fault;  // empty when the whole section was read
};

// Reads pieces of a file at given offsets (the binary of a debug build is too large to
// read whole).
class ElfFile {
 public:
  explicit ElfFile(const std::string& path) : m_file(path, std::ios::binary) {}
  explicit operator bool() const { return static_cast<bool>(m_file); }

  // Copies the `T` at `offset`; false when the file ends first.
  template <class T>
  bool read_at(std::uint64_t offset, T& value) {
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(offset));
    m_file.read(reinterpret_cast<char*>(&value), sizeof(T));
    return m_file.gcount() == static_cast<std::streamsize>(sizeof(T));
  }

  // The text from `offset` up to its NUL, at most `limit` bytes; nullopt without the NUL.
  std::optional<std::string> text_at(std::uint64_t offset, std::uint64_t limit) {
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(offset));
    std::string text;
    for (char c = 0; text.size() < limit && m_file.get(c);) {
      if (c == '\0') return text;
      text += c;
    }
    return std::nullopt;
  }

 private:
  std::ifstream m_file;
};

// The DT_NEEDED entries of the 64-bit little-endian ELF file at `path`, found through its
// section headers: the dynamic section and the string table it links to.
NeededLibraries needed_libraries(const std::string& path) {
  ElfFile file(path);
  if (!file) return {{}, "cannot read " + path};
  Elf64_Ehdr header{};
  if (!file.read_at(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return {{}, "not an ELF file"};
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    return {{}, "not a 64-bit little-endian ELF file"};
  }
  if (header.e_shentsize != sizeof(Elf64_Shdr)) return {{}, "unexpected section header size"};
  const auto section = [&](std::uint64_t index, Elf64_Shdr& out) {
    return index < header.e_shnum && file.read_at(header.e_shoff + index * sizeof(Elf64_Shdr), out);
  };
  for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr dynamic{};
    if (!section(i, dynamic)) return {{}, "section header " + std::to_string(i) + " out of the file"};
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    Elf64_Shdr strings{};
    if (!section(dynamic.sh_link, strings)) return {{}, "the dynamic section's string table is missing"};
    NeededLibraries needed;
    for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      if (!file.read_at(dynamic.sh_offset + at, entry)) return {needed.names, "dynamic entry out of the file"};
      if (entry.d_tag == DT_NULL) return needed;
      if (entry.d_tag != DT_NEEDED) continue;
      const std::uint64_t within = entry.d_un.d_val;
      const std::optional<std::string> name =
          within < strings.sh_size ? file.text_at(strings.sh_offset + within, strings.sh_size - within) : std::nullopt;
      if (!name) return {needed.names, "a library name out of the string table"};
      needed.names.push_back(*name);
    }
    return {needed.names, "the dynamic section has no end entry"};
  }
  return {{}, "no dynamic section"};
}

TEST(LinkedLibraries, TheBinaryDoesNotNeedLibm) {
  const NeededLibraries needed = needed_libraries(VAXTEL_BINARY);
  ASSERT_EQ(needed.fault, "") << VAXTEL_BINARY;
  // What every build needs, so that an empty or misread list cannot pass.
  EXPECT_THAT(needed.names, Contains("libc.so.6"));
  EXPECT_THAT(needed.names, Contains(StartsWith("libcurl.so")));
  // Only an optimised build without sanitizers loads what a user's run loads (the tests
  // are compiled with the program's flags). The compiler driver links a sanitized program
  // without --as-needed, so it names libm whatever the code calls, and ASan's runtime
  // needs libm itself; unoptimised code calls into libm where optimised code does not
  // (fmt's float formatting calls ceil).
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_THAT(needed.names, Contains(StartsWith("libasan.so")));
#endif
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
  std::string listed;
  for (const std::string& name : needed.names) listed += " " + name;
  for (const std::string& name : needed.names) {
    EXPECT_FALSE(name.starts_with("libm.so") || name.starts_with("libm-"))
        << "the binary needs " << name << " (NEEDED:" << listed << "). Every run then loads libm before main(): "
        << "some nine more page faults of start-up on each run, for nothing the program needs. Doubles are read "
        << "with api::read_double (strtod) so that no run loads it; find the new call into libm (std::round, "
        << "std::pow, std::from_chars for doubles and the like) and do without it.";
  }
#endif
}

}  // namespace
}  // namespace vaxtel::test

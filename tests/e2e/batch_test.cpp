// batch run as a process under an address-space limit: a file too large to hold, or whose
// request body would not fit beside it, fails cleanly instead of aborting.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

TEST(BatchProcessE2e, AFileTooLargeForMemoryCannotBeRead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  // The program itself needs about 30 MB of address space; the limit leaves it 150 MB.
  const std::string limit_kib = "150000";
  struct Case {
    std::string name;
    std::uintmax_t size;  // of a file of zero bytes, which takes no room on disk
  };
  const std::vector<Case> cases = {
      {"the file does not fit", std::uintmax_t{1} << 30},
      {"the file fits, its body beside it does not", std::uintmax_t{100} << 20},
  };
  TestHome folder;
  const ClosedPort nobody;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder.home() / "large.json";
    write_file(path, "");
    std::filesystem::resize_file(path, c.size);
    const RunResult r = run_cli({"-c", "ulimit -v " + limit_kib + " && exec \"$0\" \"$@\"", VAXTEL_BINARY, "--url",
                                 nobody.url(), "--token", "t0k", "batch", "--file", path.string()},
                                RunOptions{.program = "/bin/sh"});
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.err, "Cannot read " + path.string() + ": Cannot allocate memory\n");
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace vaxtel::test

// `websites export` as the built binary writes it: the archive's bytes exactly, through a
// pipe and into a file; a terminal refused before any login or request; and a standard
// output that takes no more bytes (a full device, a closed pipe) failing the run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/base64_encode.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

// 300 KB of every byte value, escape sequences and line ends included: more than a pipe
// holds, so a reader that never reads makes the writer fail.
std::string make_archive() {
  std::string bytes = "PK\x03\x04\x1b[2J\x1b]0;title\x07\r\n";
  while (bytes.size() < 300'000) bytes += static_cast<char>((bytes.size() * 31) & 0xFF);
  return bytes;
}

const std::string k_archive = make_archive();
const std::string k_route = "/api/websites/w1/export";

class WebsitesExportE2e : public FakeServerTest {
 protected:
  void serve_archive(int times = 1) {
    server.on("GET", k_route)
        .with_header("x-vaxtel-api-key", "k3y")
        .reply(200, R"({"zip":")" + base64_encode(k_archive) + R"("})")
        .times(times);
  }
  std::vector<std::string> export_args() const {
    return {"--url", server.url(), "--api-key", "k3y", "websites", "export", "w1"};
  }
  // The binary run by the shell with its standard output sent where `redirect` says;
  // `global` comes before the export's own arguments.
  RunResult run_redirected(const std::string& redirect, RunOptions opts = {},
                           const std::vector<std::string>& global = {}) {
    std::vector<std::string> args = {"-c", "\"$0\" \"$@\" " + redirect, VAXTEL_BINARY};
    args.insert(args.end(), global.begin(), global.end());
    for (const auto& arg : export_args()) args.push_back(arg);
    opts.program = "bash";
    return run_cli(args, opts);
  }
};

TEST_F(WebsitesExportE2e, ThroughAPipeTheArchiveExactly) {
  serve_archive(2);
  const RunResult human = run_cli(export_args());
  EXPECT_EQ(human.exit_code, 0) << human.err;
  EXPECT_TRUE(human.out == k_archive) << "got " << human.out.size() << " bytes of " << k_archive.size();
  EXPECT_EQ(human.err, "");

  std::vector<std::string> json_args = export_args();
  json_args.insert(json_args.begin(), "--json");
  const RunResult json = run_cli(json_args);
  EXPECT_EQ(json.exit_code, 0) << json.err;
  EXPECT_TRUE(json.out == k_archive) << "the same bytes under --json";
}

TEST_F(WebsitesExportE2e, IntoAFileTheArchiveExactly) {
  serve_archive();
  TestHome folder;
  const auto file = folder.home() / "site.zip";
  const RunResult r = run_redirected("> \"$ARCHIVE\"", RunOptions{.env = {{"ARCHIVE", file.string()}}});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_EQ(r.err, "");
  const auto written = read_file(file);
  ASSERT_TRUE(written);
  EXPECT_TRUE(*written == k_archive) << "got " << written->size() << " bytes of " << k_archive.size();
}

TEST_F(WebsitesExportE2e, ATerminalIsRefusedBeforeAnyLoginOrRequest) {
  const std::string refusal = "refusing to write binary export data to a terminal; redirect standard output to a file";
  // With a user name and password the first request would be the login: the server has
  // no route, so any request fails the test.
  const RunOptions terminal{
      .env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", "secret"}},
      .stdout_tty = true};
  const RunResult human = run_cli({"websites", "export", "w1"}, terminal);
  EXPECT_EQ(human.exit_code, 1) << human;
  EXPECT_EQ(human.err, "\x1b[31m" + refusal + "\x1b[0m\n");
  EXPECT_EQ(human.out, "");

  const RunResult json = run_cli({"--json", "websites", "export", "w1"}, terminal);
  EXPECT_EQ(json.exit_code, 1) << json;
  EXPECT_EQ(json.out, "{\"error\":\"" + refusal + "\"}\n");
  EXPECT_EQ(json.err, "");
  EXPECT_TRUE(server.requests().empty());

  // Before the URL too: with none anywhere, the refusal still comes first.
  const RunResult nothing = run_cli({"websites", "export", "w1"}, RunOptions{.stdout_tty = true});
  EXPECT_EQ(nothing.exit_code, 1) << nothing;
  EXPECT_EQ(nothing.err, "\x1b[31m" + refusal + "\x1b[0m\n");
}

TEST_F(WebsitesExportE2e, AnOutputThatTakesNoMoreBytesFailsTheRun) {
  // A reader that ends at once, with vaxtel's own exit status.
  const std::string closed_pipe = "| true; exit \"${PIPESTATUS[0]}\"";
  struct Case {
    std::string name;
    std::vector<std::string> global;
    std::string redirect;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"a full device", {}, "> /dev/full", "Failed to write export: No space left on device\n"},
      {"a closed pipe", {}, closed_pipe, "Failed to write export: Broken pipe\n"},
      // The failure's own report is lost with standard output; standard error says so.
      {"a full device under --json", {"--json"}, "> /dev/full", "Cannot write to standard output\n"},
      {"a closed pipe under --json", {"--json"}, closed_pipe, "Cannot write to standard output\n"},
  };
  serve_archive(static_cast<int>(cases.size()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_redirected(c.redirect, {}, c.global);
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.err, c.want_err);
  }
}

}  // namespace
}  // namespace vaxtel::test

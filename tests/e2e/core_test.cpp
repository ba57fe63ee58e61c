// The built binary's start-up and final report: exit statuses, the error report in human
// and JSON form, the colour rules, the order in which missing settings are reported, the
// login with VAXTEL_USERNAME and VAXTEL_PASSWORD, --verbose, a standard output nobody reads,
// closed standard descriptors, and running out of memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/run_cli.hpp"

// End-to-end tests that start the built binary and check its exit status, standard output and
// standard error byte for byte. Most runs go through run_cli with an environment map, an optional
// TestHome, a terminal flag or another program. Some go through `sh -c` so that the shell can
// close descriptors or set `ulimit` before it execs the binary, and run_with_closed gives a stream
// a pipe whose reading end is already closed. The FakeServerTest fixtures declare routes with on,
// with_body, with_header, reply and times, then read the recorded requests afterwards. The three
// message constants are shared expectations, and json_string turns them into the JSON report form.
extern char** environ;

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

// Expected when no URL comes from a flag, the environment or the config file. The tests expect it
// followed by a newline on standard error, in red on a terminal, or as the value of "error" under
// --json.
const std::string k_no_url =
    "No Vaxtel URL configured.\n"
    "Use --url, set VAXTEL_URL=https://analytics.example.com, or run `vaxtel auth login --url <url>`.";

// Twelve lines, two of them empty. The escaped bytes are the em dash that the case name below
// mentions, and json_string passes them through unchanged, so the JSON form carries the same
// bytes.
const std::string k_not_authenticated =
    "Not authenticated.\n"
    "\n"
    "For agents / scripts (preferred):\n"
    "export VAXTEL_URL=https://analytics.example.com\n"
    "export VAXTEL_API_KEY=<api-key>          # long-lived, generated in admin UI\n"
    "OR (username/password \xE2\x80\x94 auto-mints a JWT each run):\n"
    "export VAXTEL_URL=https://analytics.example.com\n"
    "export VAXTEL_USERNAME=admin\n"
    "export VAXTEL_PASSWORD=<password>\n"
    "\n"
    "For interactive use:\n"
    "vaxtel auth login --url <url> --username <u> --password <p>";

// Reported only after a URL and a credential have both been found, as ResolutionE2e checks.
const std::string k_no_website =
    "No website ID.\n"
    "Use -w/--website <id>, set VAXTEL_WEBSITE=<uuid>, or set default_website_id in ~/.config/vaxtel/config.toml.";

// The JSON string form of `text` as the report writes it: quotes, backslashes and line
// ends escaped, everything else (the em dash included) as UTF-8.
std::string json_string(const std::string& text) {
  // The opening quote is added here, and the closing one is added on return.
  std::string out = "\"";
  for (char c : text) {
    // Only these three characters are rewritten. The messages used here contain no tabs or other
    // control characters, so those would pass through raw.
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      // For example, `a"b\c` becomes `a\"b\\c` between quotes, which is the JSON form the "quotes
      // and backslashes" case expects.
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Each case is run twice with the same environment. The human run must leave standard output empty
// and write exactly the message plus a newline, without colour codes, to standard error. The
// --json run must invert that and write a one-line object.
TEST(ReportE2e, FailureIsOneRedLineOnStandardErrorOrOneJsonLineOnStandardOutput) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no url", {"stats", "summary"}, {}, k_no_url},
      {"no credential: twelve lines with the em dash",
       {"--url", "http://127.0.0.1:9", "stats", "summary"},
       {},
       k_not_authenticated},
      {"no website",
       {"stats", "summary"},
       {{"VAXTEL_URL", "http://127.0.0.1:9"}, {"VAXTEL_API_KEY", "k"}},
       k_no_website},
      {"other: bare text, no prefix", {"config", "get", "URL"}, {}, "Unknown config key: URL"},
      {"quotes and backslashes", {"config", "set", "a\"b\\c", "x"}, {}, "Unknown config key: a\"b\\c"},
  };
  // SCOPED_TRACE names the failing case in any expectation message inside the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult human = run_cli(c.args, RunOptions{.env = c.env});
    EXPECT_EQ(human.exit_code, 1) << human;
    EXPECT_EQ(human.out, "");
    EXPECT_EQ(human.err, c.message + "\n");

    std::vector<std::string> json_args = c.args;
    // --json is appended after the subcommand's own arguments, so it is also accepted in that
    // position.
    json_args.push_back("--json");
    const RunResult json = run_cli(json_args, RunOptions{.env = c.env});
    EXPECT_EQ(json.exit_code, 1) << json;
    EXPECT_EQ(json.out, "{\"error\":" + json_string(c.message) + "}\n");
    EXPECT_EQ(json.err, "");
  }
}

// Success, --help and --version exit 0 with output on standard output. Usage errors exit 2, even
// under --json and for a bare invocation. A runtime failure exits 1 with only standard error
// written.
TEST(ReportE2e, ExitStatusesForSuccessUsageAndHelp) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int want_exit;
    bool want_out;
    bool want_err;
  };
  const std::vector<Case> cases = {
      {"success", {"config", "path"}, 0, true, false},
      {"help", {"--help"}, 0, true, false},
      {"version", {"--version"}, 0, true, false},
      {"usage error", {"stats", "--bogus"}, 2, false, true},
      {"usage error is not JSON under --json", {"--json", "stats", "--bogus"}, 2, false, true},
      {"bare vaxtel", {}, 2, false, true},
      {"failure", {"stats", "summary"}, 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_cli(c.args);
    EXPECT_EQ(r.exit_code, c.want_exit) << r;
    EXPECT_EQ(!r.out.empty(), c.want_out) << r;
    EXPECT_EQ(!r.err.empty(), c.want_err) << r;
    // Checked for every case, including the runtime failure, whose k_no_url text holds no brace.
    EXPECT_EQ(r.err.find('{'), std::string::npos) << "usage errors are never JSON";
  }
}

// The cases give the order of the rules. Without a terminal there is never colour, and --no-color
// also wins over CLICOLOR_FORCE. TERM=dumb, compared with case, wins over CLICOLOR_FORCE as well.
// NO_COLOR, even empty, and CLICOLOR=0 turn colour off unless a CLICOLOR_FORCE other than "0" is
// set.
TEST(ColourE2e, DecidedByFlagEnvironmentAndTerminal) {
  struct Case {
    std::string name;
    std::vector<std::string> extra_args;
    Env env;
    bool stdout_tty;
    bool want_colour;
  };
  const std::vector<Case> cases = {
      {"terminal, nothing set", {}, {}, true, true},
      {"not a terminal", {}, {}, false, false},
      {"not a terminal beats CLICOLOR_FORCE", {}, {{"CLICOLOR_FORCE", "1"}}, false, false},
      {"--no-color", {"--no-color"}, {}, true, false},
      {"--no-color beats CLICOLOR_FORCE", {"--no-color"}, {{"CLICOLOR_FORCE", "1"}}, true, false},
      {"NO_COLOR set", {}, {{"NO_COLOR", "1"}}, true, false},
      {"NO_COLOR empty ends without colour", {}, {{"NO_COLOR", ""}}, true, false},
      {"NO_COLOR empty with CLICOLOR_FORCE", {}, {{"NO_COLOR", ""}, {"CLICOLOR_FORCE", "1"}}, true, true},
      {"CLICOLOR_FORCE 0 forces nothing", {}, {{"NO_COLOR", ""}, {"CLICOLOR_FORCE", "0"}}, true, false},
      {"TERM dumb beats CLICOLOR_FORCE", {}, {{"TERM", "dumb"}, {"CLICOLOR_FORCE", "1"}}, true, false},
      {"TERM DUMB decides nothing", {}, {{"TERM", "DUMB"}}, true, true},
      {"CLICOLOR 0", {}, {{"CLICOLOR", "0"}}, true, false},
      {"CLICOLOR 0 with CLICOLOR_FORCE", {}, {{"CLICOLOR", "0"}, {"CLICOLOR_FORCE", "yes"}}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With no URL anywhere, every case ends in the k_no_url failure, so only the colour wrapping
    // differs between them.
    std::vector<std::string> args = {"stats", "summary"};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    const RunResult r = run_cli(args, RunOptions{.env = c.env, .stdout_tty = c.stdout_tty});
    EXPECT_EQ(r.exit_code, 1) << r;
    // In colour, the whole message is wrapped in red and the reset comes before the newline.
    EXPECT_EQ(r.err, c.want_colour ? "\x1b[31m" + k_no_url + "\x1b[0m\n" : k_no_url + "\n");
  }
}

TEST(ColourE2e, TerminalOnStandardOutputColoursStandardError) {
  // Human output goes to standard error, but the decision looks at standard output.
  const RunResult r = run_cli({"config", "show"}, RunOptions{.stdout_tty = true});
  EXPECT_EQ(r.exit_code, 0) << r;
  // The human `config show` report goes to standard error with exit 0. The heading is bold and
  // underlined, and each key name is bold.
  EXPECT_TRUE(r.err.starts_with("\x1b[1;4mConfiguration\x1b[0m\n  \x1b[1mURL\x1b[0m: (not set)\n")) << r;
}

// Missing pieces are reported in a fixed order: URL first, then credential, then website. Commands
// that do not need a piece are reached without it.
TEST(ResolutionE2e, UrlThenCredentialThenWebsite) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::string config;  // config.toml text, empty for no file
    std::string want_err;
  };
  // No case sends a request, so nothing has to answer at this address.
  const std::string url = "http://127.0.0.1:9";
  const std::vector<Case> cases = {
      {"nothing: stats", {"stats", "summary"}, {}, "", k_no_url},
      {"nothing: websites", {"websites", "list"}, {}, "", k_no_url},
      {"nothing: health", {"health"}, {}, "", k_no_url},
      {"nothing: track", {"track", "ev", "-w", "w1"}, {}, "", k_no_url},
      {"website alone changes nothing", {"-w", "w1", "stats", "summary"}, {{"VAXTEL_API_KEY", "k"}}, "", k_no_url},
      {"url, no credential: stats", {"--url", url, "stats", "summary"}, {}, "", k_not_authenticated},
      {"url, no credential: health", {"--url", url, "health"}, {}, "", k_not_authenticated},
      {"url, no credential: track", {"--url", url, "track", "ev", "-w", "w1"}, {}, "", k_not_authenticated},
      {"only the user name", {"--url", url, "me"}, {{"VAXTEL_USERNAME", "admin"}}, "", k_not_authenticated},
      {"empty user name and password",
       {"--url", url, "me"},
       {{"VAXTEL_USERNAME", ""}, {"VAXTEL_PASSWORD", ""}},
       "",
       k_not_authenticated},
      {"empty VAXTEL_URL is a URL", {"stats", "summary"}, {{"VAXTEL_URL", ""}}, "", k_not_authenticated},
      {"url and key, no website: stats", {"--url", url, "--api-key", "k", "stats", "summary"}, {}, "", k_no_website},
      {"url and key, no website: events", {"--url", url, "--api-key", "k", "events", "list"}, {}, "", k_no_website},
      {"url and key, no website: replays", {"--url", url, "--api-key", "k", "replays", "list"}, {}, "", k_no_website},
      {"url and key, no website: dashboard", {"--url", url, "--api-key", "k", "dashboard"}, {}, "", k_no_website},
      {"url and key, no website: track", {"--url", url, "--api-key", "k", "track", "ev"}, {}, "", k_no_website},
      // The id "." stops websites before sending: it was reached without a website.
      {"websites needs no website",
       {"--url", url, "--api-key", "k", "websites", "get", "."},
       {},
       "",
       "Invalid id: \".\""},
      // The command's own refusal shows that it was reached, with nothing sent.
      {"share runs without a website",
       {"--url", url, "--api-key", "k", "share", "delete", "s"},
       {},
       "",
       "Use --yes to confirm revoking this share link."},
      // The command's own date failure shows that it was reached, with nothing sent.
      {"all from the file",
       {"stats", "summary", "--start", "x"},
       {},
       "url = \"" + url + "\"\ntoken = \"t\"\ndefault_website_id = \"w\"\n",
       "Cannot parse date: x"},
      // The id "." names no website, so today stops before sending, showing which id it got.
      {"all from the environment",
       {"today"},
       {{"VAXTEL_URL", url}, {"VAXTEL_TOKEN", "t"}, {"VAXTEL_WEBSITE", "."}},
       "",
       "Invalid id: \".\""},
      {"track's own --url is not the server",
       {"track", "ev", "--url", "/page"},
       {{"VAXTEL_API_KEY", "k"}},
       "",
       k_no_url},
      {"auth verify misses the client, not the URL",
       {"auth", "verify"},
       {{"VAXTEL_API_KEY", "k"}},
       "",
       k_not_authenticated},
      {"config needs nothing resolved", {"config", "get", "url"}, {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh home for each case keeps one case's config file out of the next.
    TestHome home;
    if (!c.config.empty()) write_file(home.config_home() / "vaxtel" / "config.toml", c.config);
    const RunResult r = run_cli(c.args, RunOptions{.env = c.env, .home = &home});
    // An empty want_err means success with nothing on standard error. What such a run prints on
    // standard output is not checked.
    EXPECT_EQ(r.exit_code, c.want_err.empty() ? 0 : 1) << r;
    EXPECT_EQ(r.err, c.want_err.empty() ? "" : c.want_err + "\n");
  }
}

// Selects which of the two output streams receives the dead pipe.
enum class Closed { StandardOutput, StandardError };

// Runs the binary with one of its output streams a pipe nobody reads (its reading end
// closed before the start) and SIGPIPE at its default action; the other stream is captured
// (in `err` for a closed standard output, in `out` for a closed standard error).
RunResult run_with_closed(Closed closed, const std::vector<std::string>& args, const TestHome& home) {
  RunResult result;
  int dead_pipe[2];
  int live_pipe[2];
  // O_CLOEXEC keeps these ends out of any other process. The dup2 actions below give the child
  // copies without that flag on descriptors 1 and 2.
  if (::pipe2(dead_pipe, O_CLOEXEC) != 0 || ::pipe2(live_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed";
    return result;
  }
  ::close(dead_pipe[0]);
  const bool stdout_closed = closed == Closed::StandardOutput;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input reads /dev/null, so the binary never waits on the test's own input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The dead write end goes to the closed stream and the live one to the other stream, as chosen
  // by `closed`.
  posix_spawn_file_actions_adddup2(&actions, stdout_closed ? dead_pipe[1] : live_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, stdout_closed ? live_pipe[1] : dead_pipe[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // SIGPIPE is reset to its default action, which ends the process. If the binary did not deal
  // with it, a write to the dead pipe would kill it, and term_signal would show that.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> strings = {VAXTEL_BINARY};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The environment holds only these two variables, so no VAXTEL_ setting from the test runner can
  // reach the binary.
  std::vector<std::string> env_strings = {"HOME=" + home.home().string(),
                                          "XDG_CONFIG_HOME=" + home.config_home().string()};
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno.
  const int rc = ::posix_spawn(&pid, VAXTEL_BINARY, &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(dead_pipe[1]);
  ::close(live_pipe[1]);
  if (rc != 0) {
    ::close(live_pipe[0]);
    ADD_FAILURE() << "posix_spawn failed: " << rc;
    return result;
  }
  // This is a reference into result, so the loop fills whichever field holds the surviving stream.
  std::string& captured = stdout_closed ? result.err : result.out;
  char buffer[4096];
  ssize_t n;
  // The loop reads until end of file, retries after a signal interruption, and stops on any other
  // error.
  while ((n = ::read(live_pipe[0], buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    captured.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(live_pipe[0]);
  int status = 0;
  // The loop retries only on EINTR, so an interrupted wait does not leave the child unreaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}

// Output that cannot be delivered to standard output turns a success into exit 1 with a message on
// standard error. A failure keeps status 1 and a usage error keeps status 2. The process must exit
// rather than be killed by SIGPIPE.
TEST(ClosedOutputE2e, LostResultOnStandardOutputFailsWithAMessage) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int want_exit;
  };
  const std::vector<Case> cases = {
      {"json document", {"--json", "config", "show"}, 1},
      {"bare value", {"config", "path"}, 1},
      {"help", {"--help"}, 1},
      {"failure report under --json keeps status 1", {"--json", "stats", "summary"}, 1},
      {"usage error keeps status 2", {"stats", "--bogus"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHome home;
    const RunResult r = run_with_closed(Closed::StandardOutput, c.args, home);
    EXPECT_EQ(r.term_signal, 0) << "a closed pipe must not kill the process silently";
    EXPECT_EQ(r.exit_code, c.want_exit) << r;
    // Only the status-1 cases fix standard error. The usage error's own text is not compared.
    if (c.want_exit == 1) {
      EXPECT_EQ(r.err, "Cannot write to standard output\n");
    }
  }
}

// `config show` writes its human report to standard error, so losing that stream is a failure even
// though nothing can be reported.
TEST(ClosedOutputE2e, LostHumanOutputOnStandardErrorFailsToo) {
  TestHome home;
  const RunResult human = run_with_closed(Closed::StandardError, {"config", "show"}, home);
  EXPECT_EQ(human.term_signal, 0);
  EXPECT_EQ(human.exit_code, 1) << human;

  // Machine output arrived; a closed standard error took nothing from it.
  const RunResult json = run_with_closed(Closed::StandardError, {"--json", "config", "path"}, home);
  EXPECT_EQ(json.exit_code, 0) << json;
  // The JSON document is indented by two spaces. Its path is built from XDG_CONFIG_HOME, which
  // run_with_closed passes in.
  EXPECT_EQ(json.out, "{\n  \"path\": \"" + (home.config_home() / "vaxtel" / "config.toml").string() + "\"\n}\n");
}

// An empty subclass, used only to give these tests the fixture's `server`.
class ClosedDescriptorE2e : public FakeServerTest {};

TEST_F(ClosedDescriptorE2e, AClosedStandardStreamIsNeverTakenByTheClientsOwnDescriptors) {
  // A request makes the HTTP client open descriptors of its own, which take the lowest
  // free numbers: a closed standard stream's among them, unless its place is held.
  const std::string name = "Answer-7f3a";
  enum class Shown { Nowhere, OnStandardOutput, OnStandardError };
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string redirect;  // applied by the shell to the binary's descriptors
    int want_exit;
    Shown shown;           // where the answer arrives
    std::string want_err;  // all of standard error when the answer arrives nowhere
  };
  const std::vector<Case> cases = {
      {"standard output closed under an answer",
       {"--json", "websites", "list"},
       ">&-",
       1,
       Shown::Nowhere,
       "Cannot write to standard output\n"},
      {"standard error closed under a table", {"websites", "list"}, "2>&-", 1, Shown::Nowhere, ""},
      {"all three closed", {"websites", "list"}, "<&- >&- 2>&-", 1, Shown::Nowhere, ""},
      // Nothing is written to the closed one, so nothing is lost.
      {"standard output closed, the table on standard error",
       {"websites", "list"},
       ">&-",
       0,
       Shown::OnStandardError,
       ""},
      {"standard error closed, the answer on standard output",
       {"--json", "websites", "list"},
       "2>&-",
       0,
       Shown::OnStandardOutput,
       ""},
      {"standard input closed, nothing read from it", {"websites", "list"}, "<&-", 0, Shown::OnStandardError, ""},
  };
  // A single route serves every case, one request each, and `times` allows exactly as many answers
  // as there are cases.
  server.on("GET", "/api/websites")
      .reply(200, R"({"data":[{"id":"w1","name":")" + name + R"(","domain":"d"}],"count":1})")
      .times(static_cast<int>(cases.size()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `sh` receives the binary as `$0` and the remaining arguments as `$@`. `exec` applies the
    // redirection and replaces the shell, so the binary starts with those descriptors already
    // closed.
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" " + c.redirect, VAXTEL_BINARY};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r =
        run_cli(args, RunOptions{.program = "sh", .env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}});
    EXPECT_EQ(r.term_signal, 0) << r;
    EXPECT_EQ(r.exit_code, c.want_exit) << r;
    switch (c.shown) {
      case Shown::Nowhere:
        // Nowhere also requires standard output to stay empty, while standard error must equal
        // want_err exactly.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.want_err);
        break;
      case Shown::OnStandardOutput:
        EXPECT_NE(r.out.find(name), std::string::npos) << r;
        EXPECT_EQ(r.err, "");
        break;
      case Shown::OnStandardError:
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(name), std::string::npos) << r;
        break;
    }
  }
}

class OutOfMemoryE2e : public FakeServerTest {};

TEST_F(OutOfMemoryE2e, AnAnswerTooLargeToCheckIsAFailureLikeAnyOther) {
#if defined(__SANITIZE_ADDRESS__)
  // This GTEST_SKIP ends the test before any server route is set.
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  // The program itself needs about 30 MB of address space; the limit leaves it 150 MB. The
  // answer's 40 MB arrive whole, but checking its three million names for a repeat needs
  // far more than is left.
  const std::string limit_kib = "150000";
  std::string names = "{";
  // The loop builds `{"k0":0,"k1":0,` and so on until the text reaches 40 MiB (40 << 20 = 41943040
  // bytes). With roughly 12 to 14 bytes per entry, that gives the three million names.
  for (int i = 0; names.size() < (std::size_t{40} << 20); ++i) names += "\"k" + std::to_string(i) + "\":0,";
  // This turns the last trailing comma into the closing brace, which makes the object valid JSON.
  names.back() = '}';
  // Too large to arrive at all: the client's buffer cannot grow to hold it.
  const std::string huge = "[" + std::string(std::size_t{200} << 20, ' ') + "]";
  const std::string body_lost =
      "reading the body from " + server.url() + "/api/websites?page=1&pageSize=25 failed: out of memory\n";
  struct Case {
    std::string name;
    // A pointer keeps the 40 MiB and 200 MiB bodies from being copied into each case.
    const std::string* answer;
    std::vector<std::string> global;
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"checked: the line on standard error", &names, {}, "", "Out of memory\n"},
      {"checked: the error object on standard output", &names, {"--json"}, "{\"error\":\"Out of memory\"}\n", ""},
      {"received: the transfer stops", &huge, {}, "", body_lost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The route is declared again on each pass with that case's body.
    server.on("GET", "/api/websites").reply(200, *c.answer);
    // The limit is set inside the child shell before `exec`, so it binds only the binary and not
    // the test process.
    std::vector<std::string> args = {"-c", "ulimit -v " + limit_kib + " && exec \"$0\" \"$@\"", VAXTEL_BINARY};
    args.insert(args.end(), c.global.begin(), c.global.end());
    const std::vector<std::string> list = {"--url", server.url(), "--api-key", "k3y", "websites", "list"};
    args.insert(args.end(), list.begin(), list.end());
    // 40 MB through the loopback and checked: more than the usual time on a loaded machine.
    const RunResult r = run_cli(args, RunOptions{.program = "/bin/sh", .timeout = std::chrono::minutes(1)});
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
  }
}

class LoginE2e : public FakeServerTest {};

TEST_F(LoginE2e, UsernameAndPasswordAreExchangedForATokenOnEveryRun) {
  // The exact body, with the `$` signs and the space kept, must match. `times(2)` is needed
  // because the login is repeated on every run and no token is kept between runs.
  server.on("POST", "/api/auth/login")
      .with_body(R"({"username":"admin","password":"pa$$ word"})")
      .reply(200, R"({"token":"jwt-1","user":{"id":"u1","username":"admin","role":"admin"}})")
      .times(2);
  // The trailing `//` on the URL is what the path check below depends on. The password passes
  // through the environment, not a shell, so nothing expands it.
  const Env env = {{"VAXTEL_URL", server.url() + "//"}, {"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", "pa$$ word"}};
  for (int run = 0; run < 2; ++run) {
    // The id "." stops the command after the login and before a request of its own.
    const RunResult r = run_cli({"--verbose", "websites", "get", "."}, RunOptions{.env = env});
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.err, "Invalid id: \".\"\n") << "the login logs nothing, not even under --verbose";
    EXPECT_EQ(r.out, "");
  }
  const auto requests = server.requests();
  // Exactly two requests arrive, both logins, so `websites get` never sent its own.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/api/auth/login") << "trailing slashes of the base URL are dropped";
  // The login request carries neither credential header, only a JSON body.
  EXPECT_FALSE(requests[0].has_header("Authorization"));
  EXPECT_FALSE(requests[0].has_header("x-vaxtel-api-key"));
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
}

// Without a website the run would otherwise end in k_no_website, so the login error here shows the
// run stopped earlier.
TEST_F(LoginE2e, RefusedLoginEndsTheRunBeforeTheWebsiteIsLookedAt) {
  server.on("POST", "/api/auth/login").reply(401, "{\"message\":\"Bad\\u001b[2J credentials\"}").times(2);
  const Env env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", "nope"}};
  const RunResult human = run_cli({"stats", "summary"}, RunOptions{.env = env});
  EXPECT_EQ(human.exit_code, 1) << human;
  EXPECT_EQ(human.err, "Login failed: Bad\\x1b[2J credentials\n") << "the server's control characters are escaped";

  const RunResult json = run_cli({"--json", "stats", "summary"}, RunOptions{.env = env});
  EXPECT_EQ(json.exit_code, 1) << json;
  EXPECT_EQ(json.out, "{\"error\":\"Login failed: Bad\\u001b[2J credentials\"}\n");
  EXPECT_EQ(json.err, "");
}

TEST_F(LoginE2e, AnyKeyOrTokenMeansNoLogin) {
  // The two routes differ only in their credential header, and no login route exists, so a login
  // attempt would find no route.
  server.on("GET", "/api/me").with_header("x-vaxtel-api-key", "k").reply(200, "{}");
  server.on("GET", "/api/me").with_header("Authorization", "Bearer t").reply(200, "{}");
  const Env env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", "pw"}};
  for (const auto& extra : std::vector<Env>{{{"VAXTEL_API_KEY", "k"}}, {{"VAXTEL_TOKEN", "t"}}}) {
    Env all = env;
    all.insert(extra.begin(), extra.end());
    const RunResult r = run_cli({"me"}, RunOptions{.env = all});
    EXPECT_EQ(r.exit_code, 0) << r;
    // Human output goes to standard error, and an empty profile still prints its heading.
    EXPECT_EQ(r.err, "Profile\n") << r;
  }
  // Every recorded request is `/api/me`, so neither run sent a login.
  for (const auto& request : server.requests()) EXPECT_EQ(request.path, "/api/me");
}

TEST_F(LoginE2e, UnreachableServerDuringLoginReportsTheTransportError) {
  ClosedPort closed;
  const Env env = {{"VAXTEL_URL", closed.url()}, {"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", "pw"}};
  // A failed connection during the login is reported like any other failure, as a JSON error
  // object.
  const RunResult r = run_cli({"--json", "health"}, RunOptions{.env = env});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_TRUE(r.out.starts_with("{\"error\":\"")) << r;
  // The error text must not contain the password.
  EXPECT_EQ(r.out.find("pw"), std::string::npos);
}

}  // namespace
}  // namespace vaxtel::test

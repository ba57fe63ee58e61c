// The config command in-process: values kept between runs, the file it writes, unknown
// keys, a broken file failing every command without showing its content; and each
// subcommand's lines and JSON from a stored configuration, secrets masked.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

namespace fs = std::filesystem;

// Returns the permission bits of `path`, including the setuid, setgid and sticky bits kept by the
// 07777 mask, or 0 when stat fails, so a missing file never compares equal to 0600 or 0700.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777u;
}

// The server only shows that nothing is sent.
class ConfigCommands : public FakeServerTest {
 protected:
  // Every run goes through this fixture's home, so the configuration is read from and written to
  // `file` and never to the real user's home.
  RunResult run(const std::vector<std::string>& args) { return run_in_process(args, RunOptions{.home = &home}); }

  // Declared before `file` on purpose: members are initialised in declaration order, and `file` is
  // computed from `home`.
  TestHome home;
  // The location every test expects the configuration at: a vaxtel folder under the home's
  // configuration root.
  fs::path file = home.config_home() / "vaxtel" / "config.toml";
};

// The cases run in order against one home, so each get, show and path sees the values set by the
// cases above it; plain messages go to standard error, while JSON and bare values go to standard
// output.
TEST_F(ConfigCommands, SetThenGetShowAndPathAcrossRuns) {
  const std::string path = file.string();
  check_cases(
      server, {},
      {
          {.name = "get before any set", .args = {"config", "get", "url"}, .want_out = "(not set)\n"},
          {.name = "get before any set, JSON",
           .args = {"config", "get", "url", "--json"},
           .want_out = "{\n  \"key\": \"url\",\n  \"value\": null\n}\n"},
          {.name = "set url",
           .args = {"config", "set", "url", "https://a.example/"},
           .want_err = "Set url = https://a.example/\n"},
          {.name = "set token", .args = {"config", "set", "token", "tok-123456789"}, .want_err = "Set token = (set)\n"},
          {.name = "set website, JSON",
           .args = {"--json", "config", "set", "default_website_id", "w1"},
           .want_out = "{\n  \"key\": \"default_website_id\",\n  \"value\": \"w1\"\n}\n"},
          {.name = "get url", .args = {"config", "get", "url"}, .want_out = "https://a.example/\n"},
          {.name = "get token", .args = {"config", "get", "token"}, .want_out = "(set)\n"},
          {.name = "show",
           .args = {"config", "show"},
           .want_err = "Configuration\n  URL: https://a.example/\n  Token: (set)\n  API Key: (not set)\n"
                       "  Default Website: w1\n  Config File: " +
                       path + "\n"},
          {.name = "path", .args = {"config", "path"}, .want_out = path + "\n"},
          {.name = "path, JSON",
           .args = {"config", "path", "--json"},
           .want_out = "{\n  \"path\": \"" + path + "\"\n}\n"},
      },
      RunOptions{.home = &home});
  // Keys are written in the order they were first set, each as a quoted TOML string, and the token
  // is stored in full even though every command prints it only as "(set)".
  EXPECT_EQ(read_file(file), "url = \"https://a.example/\"\ntoken = \"tok-123456789\"\ndefault_website_id = \"w1\"\n");
  // The file is readable and writable by its owner alone, and its folder is open to the owner
  // alone.
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
}

TEST_F(ConfigCommands, FollowsHomeWhenXdgConfigHomeIsUnset) {
  const RunResult set =
      run_in_process({"config", "set", "url", "u"}, RunOptions{.unset_env = {"XDG_CONFIG_HOME"}, .home = &home});
  EXPECT_EQ(set.exit_code, 0) << set;
  EXPECT_EQ(read_file(home.home() / ".config" / "vaxtel" / "config.toml"), "url = \"u\"\n");
  // `file` is built from config_home(), so its absence shows the two roots differ and the fallback
  // was really taken.
  EXPECT_FALSE(fs::exists(file));
}

// Keys are matched exactly, by set and by get alike.
TEST_F(ConfigCommands, UnknownKeyLeavesTheFileUntouched) {
  // A file already present, so the test can show that a rejected set does not rewrite it.
  write_file(file, "url = \"old\"\n");
  // Wrong case, a shortened key, a near miss and the empty string must all be rejected; each key
  // is copied into a std::string so it can be concatenated and passed as an argument.
  for (const std::string key : {"URL", "Token", "apikey", "default_website", ""}) {
    SCOPED_TRACE(key);
    const std::string message = "Unknown config key: " + key;
    const RunResult set = run({"config", "set", key, "x"});
    EXPECT_EQ(set.exit_code, 1) << set;
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, message + "\n");
    // In JSON mode the same failure comes as one compact object on standard output, with standard
    // error left empty.
    const RunResult get = run({"--json", "config", "get", key});
    EXPECT_EQ(get.exit_code, 1) << get;
    EXPECT_EQ(get.out, "{\"error\":\"" + message + "\"}\n");
    EXPECT_EQ(get.err, "");
  }
  EXPECT_EQ(read_file(file), "url = \"old\"\n");
}

TEST_F(ConfigCommands, FailedSaveLeavesTheOldFileAsItWas) {
  write_file(file, "url = \"old\"\n");
  const unsigned mode_before = mode_of(file);
  // A file-size limit, inherited by the child with SIGXFSZ ignored, makes the write fail
  // part-way also for root.
  struct rlimit previous {};
  // The current limit is saved so it can be restored right after the run, before any expectation
  // can stop the test.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Ignoring SIGXFSZ turns a write past the limit into an EFBIG error ("File too large") instead
  // of killing the process.
  const auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  // Sixteen bytes leave room for the existing 12-byte file but not for a token line of over 100
  // bytes.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // A 100-character token makes the new content far larger than the 16-byte limit.
  const RunResult r = run({"config", "set", "token", std::string(100, 't')});
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(r.exit_code, 1) << r;
  // The error names a hidden temporary file beside the configuration, which shows that the save
  // writes a temporary copy and never writes the real file in place.
  EXPECT_EQ(r.err, "Config error: " + (file.parent_path() / ".config.toml.tmp").string() + ": File too large\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(file), "url = \"old\"\n");
  EXPECT_EQ(mode_of(file), mode_before);
  std::vector<std::string> entries;
  // After the failure the folder must hold only the untouched file and its lock file; directory
  // order is unspecified, so the names are sorted before comparing.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"config.toml", "config.toml.lock"})) << "no temporary file left behind";
}

TEST_F(ConfigCommands, BrokenFileFailsEveryCommandWithoutShowingItsContent) {
  // The second line's value is unquoted, so parsing fails at column 7: "url = " takes six
  // characters, and the bad value starts at the seventh. Both values carry "s3cret" so any echo of
  // the file's content can be detected.
  const std::string broken = "token = \"s3cret-token\"\nurl = s3cret-url\n";
  write_file(file, broken);
  // Config subcommands, an auth command, an API command whose flags already supply a URL and key,
  // and a stats command: each of them must still read the file and stop at it. Port 9 receives no
  // request, because the run stops first.
  const std::vector<std::vector<std::string>> commands = {
      {"config", "path"},       {"config", "show"},
      {"config", "get", "url"}, {"config", "set", "url", "https://new"},
      {"auth", "status"},       {"--url", "http://127.0.0.1:9", "--api-key", "k", "websites", "list"},
      {"stats", "summary"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = run(args);
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.out, "");
    // Only the first line is fixed; whatever may follow it must still not contain either secret.
    EXPECT_TRUE(r.err.starts_with("Config error: TOML parse error at line 2, column 7\n")) << r;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r;

    // The same command with --json appended at the end must fail the same way, with the message
    // inside a JSON error object.
    std::vector<std::string> json_args = args;
    json_args.push_back("--json");
    const RunResult json = run(json_args);
    EXPECT_EQ(json.exit_code, 1) << json;
    // Inside the JSON string the first line's line feed appears escaped as \n.
    EXPECT_TRUE(json.out.starts_with("{\"error\":\"Config error: TOML parse error at line 2, column 7\\n")) << json;
    EXPECT_EQ(json.out.find("s3cret"), std::string::npos) << json;
  }
  // The failed set in the list must have left the unreadable file exactly as it was written.
  EXPECT_EQ(read_file(file), broken) << "config set must not write over a file it could not read";
}

TEST_F(ConfigCommands, UnreadableFileIsAConfigError) {
  // A folder in the file's place cannot be read as a file.
  fs::create_directories(file);
  // Even path, which only prints a location, fails when the file cannot be read.
  const RunResult r = run({"config", "path"});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.err, "Config error: " + file.string() + ": Is a directory\n");
}

TEST_F(ConfigCommands, ShowListsEachSettingAndThePath) {
  const std::string path = file.string();
  // The first pass runs with no file at all: every setting is unset and JSON shows each one as
  // null, with keys sorted.
  check_cases(server, {"config"},
              {
                  {.name = "fresh machine",
                   .args = {"show"},
                   .want_err = "Configuration\n"
                               "  URL: (not set)\n"
                               "  Token: (not set)\n"
                               "  API Key: (not set)\n"
                               "  Default Website: (not set)\n"
                               "  Config File: " +
                               path + "\n"},
                  {.name = "json, fresh",
                   .args = {"show", "--json"},
                   .want_out = "{\n"
                               "  \"api_key\": null,\n"
                               "  \"config_file\": \"" +
                               path +
                               "\",\n"
                               "  \"default_website_id\": null,\n"
                               "  \"token\": null,\n"
                               "  \"url\": null\n"
                               "}\n"},
              },
              RunOptions{.home = &home});
  // Reading defaults must not create the file.
  EXPECT_FALSE(fs::exists(file)) << "show must not write";

  // Each case brings its own file content. An empty token or key still counts as set, while an
  // empty URL prints as an empty value after the colon.
  check_cases(server, {"config"},
              {
                  {.name = "secrets only as set, empty url shown empty",
                   .args = {"show"},
                   .want_err = "Configuration\n"
                               "  URL: \n"
                               "  Token: (set)\n"
                               "  API Key: (set)\n"
                               "  Default Website: w1\n"
                               "  Config File: " +
                               path + "\n",
                   .config_file = "url = \"\"\ntoken = \"tok-secret\"\napi_key = \"\"\ndefault_website_id = \"w1\"\n"},
                  {.name = "controls in stored values are escaped",
                   .args = {"show"},
                   .want_err = "Configuration\n"
                               "  URL: https://x\\x1b[2J\n"
                               "  Token: (not set)\n"
                               "  API Key: (not set)\n"
                               "  Default Website: a\\rb\n"
                               "  Config File: " +
                               path + "\n",
                   .config_file = "url = \"https://x\\u001B[2J\"\ndefault_website_id = \"a\\rb\"\n"},
                  {.name = "json, everything set",
                   .args = {"show", "--json"},
                   .want_out = "{\n"
                               "  \"api_key\": \"(set)\",\n"
                               "  \"config_file\": \"" +
                               path +
                               "\",\n"
                               "  \"default_website_id\": \"w1\",\n"
                               "  \"token\": \"(set)\",\n"
                               "  \"url\": \"https://a\"\n"
                               "}\n",
                   .config_file = "url = \"https://a\"\ntoken = \"tok-secret\"\napi_key = \"key-secret\"\n"
                                  "default_website_id = \"w1\"\n",
                   .want_config_file = "url = \"https://a\"\ntoken = \"tok-secret\"\napi_key = \"key-secret\"\n"
                                       "default_website_id = \"w1\"\n"},
              },
              RunOptions{.home = &home});
}

// Each set adds to the file of the ones before it.
TEST_F(ConfigCommands, SetStoresWritesAndReportsWithoutSecrets) {
  // Each want_config_file holds every key set so far. Setting url to "" replaces its value in
  // place and keeps the original key order.
  check_cases(
      server, {"config"},
      {
          {.name = "url",
           .args = {"set", "url", "https://a.test"},
           .want_err = "Set url = https://a.test\n",
           .want_config_file = "url = \"https://a.test\"\n"},
          {.name = "token shows as set",
           .args = {"set", "token", "abc"},
           .want_err = "Set token = (set)\n",
           .want_config_file = "url = \"https://a.test\"\ntoken = \"abc\"\n"},
          {.name = "api key shows as set in json",
           .args = {"set", "api_key", "k3y", "--json"},
           .want_out = "{\n  \"key\": \"api_key\",\n  \"value\": \"(set)\"\n}\n",
           .want_config_file = "url = \"https://a.test\"\ntoken = \"abc\"\napi_key = \"k3y\"\n"},
          {.name = "empty url ends after the equals sign",
           .args = {"set", "url", ""},
           .want_err = "Set url = \n",
           .want_config_file = "url = \"\"\ntoken = \"abc\"\napi_key = \"k3y\"\n"},
          {.name = "website in json",
           .args = {"--json", "set", "default_website_id", "w-1"},
           .want_out = "{\n  \"key\": \"default_website_id\",\n  \"value\": \"w-1\"\n}\n",
           .want_config_file = "url = \"\"\ntoken = \"abc\"\napi_key = \"k3y\"\ndefault_website_id = \"w-1\"\n"},
          {.name = "controls escaped in the success line only",
           .args = {"set", "default_website_id", "x\x1b]0;t\x07"},
           .want_err = "Set default_website_id = x\\x1b]0;t\\x07\n",
           .want_config_file =
               "url = \"\"\ntoken = \"abc\"\napi_key = \"k3y\"\ndefault_website_id = \"x\\u001B]0;t\\u0007\"\n"},
          {.name = "and read back as they were set",
           .args = {"get", "default_website_id", "--json"},
           .want_out = "{\n  \"key\": \"default_website_id\",\n  \"value\": \"x\\u001b]0;t\\u0007\"\n}\n"},
      },
      RunOptions{.home = &home});
}

TEST_F(ConfigCommands, GetPrintsTheBareDisplayedValue) {
  // The TOML \t escape puts a real tab into the stored URL.
  write_file(file, "url = \"https://a\\tb\"\ntoken = \"tok-secret\"\ndefault_website_id = \"\"\n");
  // Unlike show, which escapes control characters, get prints the raw value. An empty website
  // prints an empty line, which differs from "(not set)".
  check_cases(server, {"config", "get"},
              {
                  {.name = "url byte for byte", .args = {"url"}, .want_out = "https://a\tb\n"},
                  {.name = "token as set", .args = {"token"}, .want_out = "(set)\n"},
                  {.name = "absent api key", .args = {"api_key"}, .want_out = "(not set)\n"},
                  {.name = "empty website", .args = {"default_website_id"}, .want_out = "\n"},
                  {.name = "json url",
                   .args = {"url", "--json"},
                   .want_out = "{\n  \"key\": \"url\",\n  \"value\": \"https://a\\tb\"\n}\n"},
                  {.name = "json token",
                   .args = {"token", "--json"},
                   .want_out = "{\n  \"key\": \"token\",\n  \"value\": \"(set)\"\n}\n"},
                  {.name = "json absent is null",
                   .args = {"api_key", "--json"},
                   .want_out = "{\n  \"key\": \"api_key\",\n  \"value\": null\n}\n"},
              },
              RunOptions{.home = &home});
}

// A file where the folder should be: the folder cannot be made, and the path is only
// computed.
TEST_F(ConfigCommands, FailedSaveIsAConfigErrorButThePathNeedsNoFolder) {
  // A regular file where the vaxtel folder should be blocks creating that folder.
  write_file(home.config_home() / "vaxtel", "not a folder");
  // check_failures runs the set in both output modes and expects the failure to name the blocking
  // path.
  check_failures(server, {"config"},
                 {{.name = "set",
                   .args = {"set", "url", "https://a"},
                   .want = "Config error: " + (home.config_home() / "vaxtel").string() + ": Not a directory"}},
                 RunOptions{.home = &home});
  // path only joins names, so it succeeds with the same location even though the folder cannot
  // exist.
  check_cases(server, {"config"},
              {
                  {.name = "path", .args = {"path"}, .want_out = file.string() + "\n"},
                  {.name = "path as JSON",
                   .args = {"path", "--json"},
                   .want_out = "{\n  \"path\": \"" + file.string() + "\"\n}\n"},
              },
              RunOptions{.home = &home});
}

}  // namespace
}  // namespace vaxtel::test

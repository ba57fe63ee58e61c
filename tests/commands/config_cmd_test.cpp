// The config command in-process: values kept between runs, the file it writes, unknown
// keys, a broken file failing every command without showing its content; and each
// subcommand's lines and JSON run with a ready configuration, secrets masked.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "cli/commands/config_cmd.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/in_process.hpp"
#include "tests/support/run_cli.hpp"

// Run options name only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777u;
}

class ConfigCommands : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args) { return run_in_process(args, RunOptions{.home = &home}); }

  TestHome home;
  fs::path file = home.config_home() / "vaxtel" / "config.toml";
};

TEST_F(ConfigCommands, SetThenGetShowAndPathAcrossRuns) {
  struct Step {
    std::vector<std::string> args;
    std::string want_out;
    std::string want_err;
  };
  const std::string path = file.string();
  const std::vector<Step> steps = {
      {{"config", "get", "url"}, "(not set)\n", ""},
      {{"config", "get", "url", "--json"}, "{\n  \"key\": \"url\",\n  \"value\": null\n}\n", ""},
      {{"config", "set", "url", "https://a.example/"}, "", "Set url = https://a.example/\n"},
      {{"config", "set", "token", "tok-123456789"}, "", "Set token = (set)\n"},
      {{"--json", "config", "set", "default_website_id", "w1"},
       "{\n  \"key\": \"default_website_id\",\n  \"value\": \"w1\"\n}\n", ""},
      {{"config", "get", "url"}, "https://a.example/\n", ""},
      {{"config", "get", "token"}, "(set)\n", ""},
      {{"config", "show"},
       "",
       "Configuration\n  URL: https://a.example/\n  Token: (set)\n  API Key: (not set)\n"
       "  Default Website: w1\n  Config File: " + path + "\n"},
      {{"config", "path"}, path + "\n", ""},
      {{"config", "path", "--json"}, "{\n  \"path\": \"" + path + "\"\n}\n", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(::testing::PrintToString(step.args));
    const RunResult r = run(step.args);
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, step.want_out);
    EXPECT_EQ(r.err, step.want_err);
  }
  EXPECT_EQ(read_file(file), "url = \"https://a.example/\"\ntoken = \"tok-123456789\"\ndefault_website_id = \"w1\"\n");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
}

TEST_F(ConfigCommands, FollowsHomeWhenXdgConfigHomeIsUnset) {
  const RunResult set = run_in_process({"config", "set", "url", "u"}, RunOptions{.unset_env = {"XDG_CONFIG_HOME"}, .home = &home});
  EXPECT_EQ(set.exit_code, 0) << set;
  EXPECT_EQ(read_file(home.home() / ".config" / "vaxtel" / "config.toml"), "url = \"u\"\n");
  EXPECT_FALSE(fs::exists(file));
}

// Keys are matched exactly, by set and by get alike.
TEST_F(ConfigCommands, UnknownKeyLeavesTheFileUntouched) {
  write_file(file, "url = \"old\"\n");
  for (const std::string key : {"URL", "Token", "apikey", "default_website", ""}) {
    SCOPED_TRACE(key);
    const std::string message = "Unknown config key: " + key;
    const RunResult set = run({"config", "set", key, "x"});
    EXPECT_EQ(set.exit_code, 1) << set;
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, message + "\n");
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
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const RunResult r = run({"config", "set", "token", std::string(100, 't')});
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.err, "Config error: File too large\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(file), "url = \"old\"\n");
  EXPECT_EQ(mode_of(file), mode_before);
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"config.toml", "config.toml.lock"}))
      << "no temporary file left behind";
}

TEST_F(ConfigCommands, BrokenFileFailsEveryCommandWithoutShowingItsContent) {
  const std::string broken = "token = \"s3cret-token\"\nurl = s3cret-url\n";
  write_file(file, broken);
  const std::vector<std::vector<std::string>> commands = {
      {"config", "path"},
      {"config", "show"},
      {"config", "get", "url"},
      {"config", "set", "url", "https://new"},
      {"auth", "status"},
      {"--url", "http://127.0.0.1:9", "--api-key", "k", "websites", "list"},
      {"stats", "summary"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = run(args);
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("Config error: TOML parse error at line 2, column 7\n")) << r;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r;

    std::vector<std::string> json_args = args;
    json_args.push_back("--json");
    const RunResult json = run(json_args);
    EXPECT_EQ(json.exit_code, 1) << json;
    EXPECT_TRUE(json.out.starts_with("{\"error\":\"Config error: TOML parse error at line 2, column 7\\n")) << json;
    EXPECT_EQ(json.out.find("s3cret"), std::string::npos) << json;
  }
  EXPECT_EQ(read_file(file), broken) << "config set must not write over a file it could not read";
}

TEST_F(ConfigCommands, UnreadableFileIsAConfigError) {
  // A folder in the file's place cannot be read as a file.
  fs::create_directories(file);
  const RunResult r = run({"config", "path"});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.err, "Config error: Is a directory\n");
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

namespace fs = std::filesystem;

class ConfigCommandTest : public ::testing::Test {
 protected:
  // Runs `command` on `config` with colour off, capturing both streams.
  Result<void, CliError> run(const ConfigCommand& command, OutputMode mode) {
    out.str("");
    err.str("");
    Output output(out, err, Style(Colour::Off), mode);
    return testing::run_command(command, output, {.config = &config, .config_file = file});
  }

  test::TestHome home;
  fs::path file = home.config_home() / "vaxtel" / "config.toml";
  Config config;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(ConfigCommandTest, ShowListsEachSettingAndThePath) {
  struct Case {
    std::string name;
    Config config;
    OutputMode mode;
    std::string want_out;
    std::string want_err;
  };
  const std::string path = file.string();
  const std::vector<Case> cases = {
      {"fresh machine",
       {},
       OutputMode::Human,
       "",
       "Configuration\n"
       "  URL: (not set)\n"
       "  Token: (not set)\n"
       "  API Key: (not set)\n"
       "  Default Website: (not set)\n"
       "  Config File: " + path + "\n"},
      {"secrets only as set, empty url shown empty",
       {.url = "", .token = "tok-secret", .api_key = "", .default_website_id = "w1"},
       OutputMode::Human,
       "",
       "Configuration\n"
       "  URL: \n"
       "  Token: (set)\n"
       "  API Key: (set)\n"
       "  Default Website: w1\n"
       "  Config File: " + path + "\n"},
      {"controls in stored values are escaped",
       {.url = "https://x\x1b[2J", .default_website_id = "a\rb"},
       OutputMode::Human,
       "",
       "Configuration\n"
       "  URL: https://x\\x1b[2J\n"
       "  Token: (not set)\n"
       "  API Key: (not set)\n"
       "  Default Website: a\\rb\n"
       "  Config File: " + path + "\n"},
      {"json, fresh",
       {},
       OutputMode::Json,
       "{\n"
       "  \"api_key\": null,\n"
       "  \"config_file\": \"" + path + "\",\n"
       "  \"default_website_id\": null,\n"
       "  \"token\": null,\n"
       "  \"url\": null\n"
       "}\n",
       ""},
      {"json, everything set",
       {.url = "https://a", .token = "tok-secret", .api_key = "key-secret", .default_website_id = "w1"},
       OutputMode::Json,
       "{\n"
       "  \"api_key\": \"(set)\",\n"
       "  \"config_file\": \"" + path + "\",\n"
       "  \"default_website_id\": \"w1\",\n"
       "  \"token\": \"(set)\",\n"
       "  \"url\": \"https://a\"\n"
       "}\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config = c.config;
    ASSERT_TRUE(run(ConfigShow{}, c.mode));
    EXPECT_EQ(out.str(), c.want_out);
    EXPECT_EQ(err.str(), c.want_err);
  }
  EXPECT_FALSE(fs::exists(file)) << "show must not write";
}

TEST_F(ConfigCommandTest, SetStoresWritesAndReportsWithoutSecrets) {
  struct Case {
    std::string name;
    std::string key;
    std::string value;
    OutputMode mode;
    std::string want_out;
    std::string want_err;
    std::string want_file;
  };
  const std::vector<Case> cases = {
      {"url", "url", "https://a.test", OutputMode::Human, "", "Set url = https://a.test\n",
       "url = \"https://a.test\"\n"},
      {"token shows as set", "token", "abc", OutputMode::Human, "", "Set token = (set)\n",
       "url = \"https://a.test\"\ntoken = \"abc\"\n"},
      {"api key shows as set in json", "api_key", "k3y", OutputMode::Json,
       "{\n  \"key\": \"api_key\",\n  \"value\": \"(set)\"\n}\n", "",
       "url = \"https://a.test\"\ntoken = \"abc\"\napi_key = \"k3y\"\n"},
      {"empty url ends after the equals sign", "url", "", OutputMode::Human, "", "Set url = \n",
       "url = \"\"\ntoken = \"abc\"\napi_key = \"k3y\"\n"},
      {"website in json", "default_website_id", "w-1", OutputMode::Json,
       "{\n  \"key\": \"default_website_id\",\n  \"value\": \"w-1\"\n}\n", "",
       "url = \"\"\ntoken = \"abc\"\napi_key = \"k3y\"\ndefault_website_id = \"w-1\"\n"},
      {"controls escaped in the success line only", "default_website_id", "x\x1b]0;t\x07", OutputMode::Human, "",
       "Set default_website_id = x\\x1b]0;t\\x07\n",
       "url = \"\"\ntoken = \"abc\"\napi_key = \"k3y\"\ndefault_website_id = \"x\\u001B]0;t\\u0007\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run(ConfigSet{c.key, c.value}, c.mode));
    EXPECT_EQ(out.str(), c.want_out);
    EXPECT_EQ(err.str(), c.want_err);
    EXPECT_EQ(test::read_file(file), c.want_file);
    const auto reloaded = load_config(file);
    ASSERT_TRUE(reloaded.ok());
    EXPECT_EQ(*reloaded, config) << "the file holds what the record holds";
  }
}

TEST_F(ConfigCommandTest, FailedSaveIsAConfigError) {
  // A file where the folder should be: the folder cannot be created.
  test::write_file(home.config_home() / "vaxtel", "not a folder");
  auto got = run(ConfigSet{"url", "https://a"}, OutputMode::Human);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), CliError::config("Not a directory"));
  EXPECT_EQ(out.str() + err.str(), "") << "no success line after a failed save";
}

TEST_F(ConfigCommandTest, GetPrintsTheBareDisplayedValue) {
  struct Case {
    std::string name;
    std::string key;
    OutputMode mode;
    std::string want_out;
  };
  config = {.url = "https://a\tb", .token = "tok-secret", .api_key = std::nullopt, .default_website_id = ""};
  const std::vector<Case> cases = {
      {"url byte for byte", "url", OutputMode::Human, "https://a\tb\n"},
      {"token as set", "token", OutputMode::Human, "(set)\n"},
      {"absent api key", "api_key", OutputMode::Human, "(not set)\n"},
      {"empty website", "default_website_id", OutputMode::Human, "\n"},
      {"json url", "url", OutputMode::Json, "{\n  \"key\": \"url\",\n  \"value\": \"https://a\\tb\"\n}\n"},
      {"json token", "token", OutputMode::Json, "{\n  \"key\": \"token\",\n  \"value\": \"(set)\"\n}\n"},
      {"json absent is null", "api_key", OutputMode::Json, "{\n  \"key\": \"api_key\",\n  \"value\": null\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run(ConfigGet{c.key}, c.mode));
    EXPECT_EQ(out.str(), c.want_out);
    EXPECT_EQ(err.str(), "");
  }
}

TEST_F(ConfigCommandTest, PathNeedsNoFileOrFolder) {
  // Even a folder that could not be created does not matter: the path is only computed.
  test::write_file(home.config_home() / "vaxtel", "not a folder");
  ASSERT_TRUE(run(ConfigPath{}, OutputMode::Human));
  EXPECT_EQ(out.str(), file.string() + "\n");
  EXPECT_EQ(err.str(), "");
  ASSERT_TRUE(run(ConfigPath{}, OutputMode::Json));
  EXPECT_EQ(out.str(), "{\n  \"path\": \"" + file.string() + "\"\n}\n");
}

}  // namespace
}  // namespace vaxtel::cli

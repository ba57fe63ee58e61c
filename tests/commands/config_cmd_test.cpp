// The config command in-process: values kept between runs, the file it
// writes, and a broken file failing every command without showing its content.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/in_process.hpp"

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

class ConfigCommandE2e : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args) { return run_in_process(args, RunOptions{.home = &home}); }

  TestHome home;
  fs::path file = home.config_home() / "vaxtel" / "config.toml";
};

TEST_F(ConfigCommandE2e, SetThenGetShowAndPathAcrossRuns) {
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

TEST_F(ConfigCommandE2e, FollowsHomeWhenXdgConfigHomeIsUnset) {
  const RunResult set = run_in_process({"config", "set", "url", "u"}, RunOptions{.unset_env = {"XDG_CONFIG_HOME"}, .home = &home});
  EXPECT_EQ(set.exit_code, 0) << set;
  EXPECT_EQ(read_file(home.home() / ".config" / "vaxtel" / "config.toml"), "url = \"u\"\n");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ConfigCommandE2e, UnknownKeyLeavesTheFileUntouched) {
  write_file(file, "url = \"old\"\n");
  const RunResult r = run({"config", "set", "URL", "x"});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.err, "Unknown config key: URL\n");
  EXPECT_EQ(read_file(file), "url = \"old\"\n");
}

TEST_F(ConfigCommandE2e, FailedSaveLeavesTheOldFileAsItWas) {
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

TEST_F(ConfigCommandE2e, BrokenFileFailsEveryCommandWithoutShowingItsContent) {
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

TEST_F(ConfigCommandE2e, UnreadableFileIsAConfigError) {
  // A folder in the file's place cannot be read as a file.
  fs::create_directories(file);
  const RunResult r = run({"config", "path"});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.err, "Config error: Is a directory\n");
}

}  // namespace
}  // namespace vaxtel::test

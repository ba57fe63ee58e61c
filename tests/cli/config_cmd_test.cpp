// Tests of the config command run in-process: what show, set, get and path print on which
// stream, what set writes, and that secrets never appear.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/cli/command_outcome.hpp"

#include "cli/commands/config_cmd.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::cli {
namespace {

namespace fs = std::filesystem;

// Runs each config subcommand in-process against a fixture holding a Config record, its file path
// under a TestHome and two string streams. run() clears the streams, wraps them in an Output with
// colour off and the chosen mode, and hands run_command the record and the path. Tests then
// compare stdout, stderr, the file text and the record. In human mode show and set write to stderr
// while get and path write to stdout, and Json output always goes to stdout. Stored token and
// api_key values appear only as "(set)".
class ConfigCommandTest : public ::testing::Test {
 protected:
  // Runs `command` on `config` with colour off, capturing both streams.
  Result<void, CliError> run(const ConfigCommand& command, OutputMode mode) {
    // Cleared on every run, so each check sees only the last command's output.
    out.str("");
    err.str("");
    Output output(out, err, Style(Colour::Off), mode);
    // The record is passed by pointer, so a set changes the fixture's config, which the set test
    // later compares with the reloaded file.
    return testing::run_command(command, output, {.config = &config, .config_file = file});
  }

  test::TestHome home;
  // Nothing creates this file until a set saves; show and path leave it absent.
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
  // Unset fields show "(not set)". A secret shows "(set)" even when stored empty, while an empty
  // url shows as empty. Control bytes in stored values are escaped in human output. Json output
  // lists keys sorted, with null for absent fields.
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
    // Each case replaces the whole record before show runs.
    config = c.config;
    ASSERT_TRUE(run(ConfigShow{}, c.mode));
    EXPECT_EQ(out.str(), c.want_out);
    EXPECT_EQ(err.str(), c.want_err);
  }
  // After every show case, including ones with values set, the file still does not exist.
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
    // The file is compared byte for byte, which checks key order and quoting as well as the
    // values.
    EXPECT_EQ(test::read_file(file), c.want_file);
    const auto reloaded = load_config(file);
    ASSERT_TRUE(reloaded.ok());
    // Reloading must give back the in-memory record exactly, so file and record stay in step after
    // each set.
    EXPECT_EQ(*reloaded, config) << "the file holds what the record holds";
  }
}

TEST_F(ConfigCommandTest, UnknownKeysAreRefusedAndNothingIsWritten) {
  test::write_file(file, "url = \"old\"\n");
  config.url = "old";
  // Keys are matched exactly: a capitalised form, a near name or an empty key is unknown, for set
  // and get alike.
  for (const std::string key : {"URL", "Token", "apikey", "default_website", ""}) {
    SCOPED_TRACE(key);
    auto set = run(ConfigSet{key, "x"}, OutputMode::Human);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), CliError::other("Unknown config key: " + key));
    auto get = run(ConfigGet{key}, OutputMode::Json);
    ASSERT_FALSE(get);
    EXPECT_EQ(get.error(), CliError::other("Unknown config key: " + key));
    // A refused key prints nothing on either stream; only the error carries the message.
    EXPECT_EQ(out.str() + err.str(), "");
  }
  // After all refused sets, the file text and the record are both as they were before.
  EXPECT_EQ(test::read_file(file), "url = \"old\"\n");
  EXPECT_EQ(config, Config{.url = "old"});
}

TEST_F(ConfigCommandTest, FailedSaveIsAConfigError) {
  // A file where the folder should be: the folder cannot be created.
  test::write_file(home.config_home() / "vaxtel", "not a folder");
  auto got = run(ConfigSet{"url", "https://a"}, OutputMode::Human);
  ASSERT_FALSE(got);
  // The save failure is a Config error whose text is just the system's message.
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
  // The url holds a tab, the api_key is absent rather than empty, and the website id is empty.
  config = {.url = "https://a\tb", .token = "tok-secret", .api_key = std::nullopt, .default_website_id = ""};
  // Human get prints the value raw, without escaping, prints "(not set)" for an absent value and
  // an empty line for an empty one. Json get escapes the tab and gives null for an absent value.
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
  // The path is printed even though its folder cannot exist, so path neither creates nor checks
  // anything.
  EXPECT_EQ(out.str(), file.string() + "\n");
  EXPECT_EQ(err.str(), "");
  ASSERT_TRUE(run(ConfigPath{}, OutputMode::Json));
  EXPECT_EQ(out.str(), "{\n  \"path\": \"" + file.string() + "\"\n}\n");
}

}  // namespace
}  // namespace vaxtel::cli

// Saves of the configuration file from several processes at once, and where the file is
// looked for when HOME is not set, through the built binary.
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/config.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

namespace fs = std::filesystem;

TEST(ConfigSaveE2e, ConcurrentSetsOfDifferentKeysKeepEveryKey) {
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"url", "https://a.example"}, {"token", "t0k"}, {"api_key", "k3y"}, {"default_website_id", "w1"}};
  TestHome home;
  const fs::path file = home.config_home() / "vaxtel" / "config.toml";
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(file);
    std::vector<RunResult> results(settings.size());
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < settings.size(); ++i) {
      runs.emplace_back([&, i] {
        results[i] = run_cli({"config", "set", settings[i].first, settings[i].second}, {.home = &home});
      });
    }
    for (auto& run : runs) run.join();
    for (const auto& result : results) EXPECT_EQ(result.exit_code, 0) << result;
    const auto stored = cli::load_config(file);
    ASSERT_TRUE(stored.ok()) << stored.error().text;
    EXPECT_EQ(*stored, (cli::Config{.url = "https://a.example", .token = "t0k", .api_key = "k3y",
                                    .default_website_id = "w1"}));
  }
}

TEST(ConfigSaveE2e, WithoutHomeTheAccountsHomeHoldsTheFile) {
  const struct passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const RunResult r = run_cli({"config", "path"}, {.unset_env = {"HOME", "XDG_CONFIG_HOME"}});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_EQ(r.out, (fs::path(entry->pw_dir) / ".config" / "vaxtel" / "config.toml").string() + "\n");
}

}  // namespace
}  // namespace vaxtel::test

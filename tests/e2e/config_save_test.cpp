// Saves of the configuration file from several processes at once, where the file is
// looked for when HOME is not set, and files that another account could have planted,
// through the built binary.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/config.hpp"
#include "tests/support/fake_server.hpp"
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

TEST(ConfigSaveE2e, WithoutAnAbsoluteHomeTheAccountsHomeHoldsTheFile) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::vector<std::string> unset_env;
  };
  const std::vector<Case> cases = {
      {"HOME unset", {}, {"HOME", "XDG_CONFIG_HOME"}},
      {"HOME empty", {{"HOME", ""}}, {"XDG_CONFIG_HOME"}},
      // Relative values would name a folder under wherever the command is run.
      {"HOME and XDG_CONFIG_HOME relative", {{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}}, {}},
  };
  const struct passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const fs::path want = fs::path(entry->pw_dir) / ".config" / "vaxtel" / "config.toml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_cli({"config", "path"}, {.env = c.env, .unset_env = c.unset_env});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, want.string() + "\n");
  }
}

// An account that has no entry in the password database, for a child process to run as:
// root can become one; any other account can only be one already.
std::optional<uid_t> account_without_entry() {
  if (::getpwuid(::geteuid()) == nullptr) return ::geteuid();
  if (::geteuid() != 0) return std::nullopt;
  uid_t uid = 54321;
  while (::getpwuid(uid) != nullptr) ++uid;
  return uid;
}

TEST(ConfigSaveE2e, WithoutAnyHomeFolderTheCommandsFail) {
  const auto uid = account_without_entry();
  if (!uid) GTEST_SKIP() << "needs root, or an account without a password-database entry";
  const std::string setpriv = "/usr/bin/setpriv";
  if (::geteuid() != *uid && ::access(setpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "needs " << setpriv;
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::vector<std::string> unset_env;
  };
  const std::vector<Case> cases = {
      {"HOME unset", {}, {"HOME", "XDG_CONFIG_HOME"}},
      {"HOME and XDG_CONFIG_HOME relative", {{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}}, {}},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"config", "path"},
      {"config", "show"},
      {"--url", "http://127.0.0.1:9", "--api-key", "k", "websites", "list"},
  };
  for (const auto& c : cases) {
    for (const auto& command : commands) {
      SCOPED_TRACE(c.name + ": " + ::testing::PrintToString(command));
      RunOptions opts{.env = c.env, .unset_env = c.unset_env};
      std::vector<std::string> args = command;
      if (::geteuid() != *uid) {
        const std::string id = std::to_string(*uid);
        args = {"--reuid=" + id, "--regid=" + id, "--clear-groups", VAXTEL_BINARY};
        args.insert(args.end(), command.begin(), command.end());
        opts.program = setpriv;
      }
      const RunResult r = run_cli(args, opts);
      EXPECT_EQ(r.exit_code, 1) << r;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                "Config error: no configuration folder: neither XDG_CONFIG_HOME nor HOME is an absolute path, and "
                "the account has no home folder\n");
    }
  }
}

// What another account could have left at the temporary name a save writes through.
enum class Planted { fifo, fifo_with_reader, hard_link };

TEST(ConfigSaveE2e, APlantedTemporaryFileNeitherHangsTheSaveNorReceivesTheToken) {
  const std::vector<std::pair<std::string, Planted>> cases = {
      {"a FIFO nobody reads", Planted::fifo},
      {"a FIFO someone reads", Planted::fifo_with_reader},
      {"a hard link to a file someone reads", Planted::hard_link},
  };
  for (const auto& [name, planted] : cases) {
    SCOPED_TRACE(name);
    TestHome home;
    const fs::path file = home.config_home() / "vaxtel" / "config.toml";
    write_file(file, "url = \"https://a.example\"\n");
    const fs::path temp = file.parent_path() / ".config.toml.tmp";
    const fs::path theirs = home.home() / "theirs";
    int reader = -1;
    switch (planted) {
      case Planted::fifo:
        ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);
        break;
      case Planted::fifo_with_reader:
        ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);
        reader = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        break;
      case Planted::hard_link:
        write_file(theirs, "");
        ASSERT_EQ(::link(theirs.c_str(), temp.c_str()), 0);
        break;
    }

    const RunResult r =
        run_cli({"config", "set", "token", "s3cret-token"}, {.timeout = std::chrono::seconds(10), .home = &home});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(read_file(file), "url = \"https://a.example\"\ntoken = \"s3cret-token\"\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));

    std::string leaked;
    if (reader >= 0) {
      char buffer[4096];
      ssize_t got = 0;
      while ((got = ::read(reader, buffer, sizeof buffer)) > 0) leaked.append(buffer, static_cast<std::size_t>(got));
      ::close(reader);
    }
    if (planted == Planted::hard_link) leaked = read_file(theirs).value_or("");
    EXPECT_EQ(leaked, "");
  }
}

TEST(ConfigSaveE2e, AFifoInTheFilesPlaceIsRefusedWithoutWaiting) {
  TestHome home;
  const fs::path file = home.config_home() / "vaxtel" / "config.toml";
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  const std::string refused = "Config error: " + file.string() + " is not a regular file\n";
  struct Case {
    std::vector<std::string> args;
    int want_exit;
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {{"config", "path"}, 1, "", refused},
      {{"config", "show"}, 1, "", refused},
      {{"config", "set", "url", "https://b.example"}, 1, "", refused},
      {{"--url", "http://127.0.0.1:9", "--api-key", "k", "websites", "list"}, 1, "", refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = run_cli(c.args, {.timeout = std::chrono::seconds(10), .home = &home});
    EXPECT_EQ(r.exit_code, c.want_exit) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
  }
  struct stat info {};
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(ConfigSaveE2e, ALockNeverReleasedEndsTheSaveAfterAWhile) {
  TestHome home;
  const fs::path file = home.config_home() / "vaxtel" / "config.toml";
  write_file(file, "url = \"old\"\n");
  const fs::path lock = cli::config_lock_path(file);
  const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const auto start = std::chrono::steady_clock::now();
  const RunResult r = run_cli({"config", "set", "url", "new"}, {.timeout = std::chrono::seconds(30), .home = &home});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.err, "Config error: timed out waiting for the lock on " + lock.string() + "\n");
  EXPECT_GE(waited, cli::k_lock_wait);
  EXPECT_EQ(read_file(file), "url = \"old\"\n");

  ::close(held);
  const RunResult after = run_cli({"config", "set", "url", "new"}, {.home = &home});
  EXPECT_EQ(after.exit_code, 0) << after;
  EXPECT_EQ(read_file(file), "url = \"new\"\n");
}

TEST(ConfigSaveE2e, AFileAnotherAccountCouldHaveWrittenGetsNoCredential) {
  struct Case {
    std::string name;
    std::function<bool(const fs::path&)> arrange;  // false: the case cannot be made here
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"writable by others", [](const fs::path& file) { return ::chmod(file.c_str(), 0666) == 0; },
       "is writable by group or others"},
      // Only root can give a file away; this case comes last, so the others have run.
      {"owned by another account",
       [](const fs::path& file) {
         const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
         return ::chown(file.c_str(), other, other) == 0;
       },
       "is owned by another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    TestHome home;
    const fs::path file = home.config_home() / "vaxtel" / "config.toml";
    write_file(file, "url = \"" + server.url() + "\"\n");
    if (!c.arrange(file)) GTEST_SKIP() << c.name << ": cannot give a file to another account without root";
    const RunResult r = run_cli({"websites", "list"}, {.env = {{"VAXTEL_API_KEY", "victims-key"}}, .home = &home});
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.err, "Config error: " + file.string() + " " + c.reason + "\n");
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().describe();
  }
}

}  // namespace
}  // namespace vaxtel::test

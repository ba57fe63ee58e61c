// Saves of the configuration file from several processes at once, where the file is
// looked for when HOME is not set, and files, folders and links that another account could
// have planted, through the built binary, run as other accounts where it matters.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cli/config.hpp"
#include "cli/config_location.hpp"
#include "tests/support/config_checks.hpp"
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
    EXPECT_EQ(*stored,
              (cli::Config{.url = "https://a.example", .token = "t0k", .api_key = "k3y", .default_website_id = "w1"}));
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

const std::string k_setpriv = "/usr/bin/setpriv";
const std::string k_setfacl = "/usr/bin/setfacl";

// The command line that runs the built binary with `command` as the account `uid`
// (through setpriv, which needs root).
std::vector<std::string> as_account(uid_t uid, const std::vector<std::string>& command) {
  const std::string id = std::to_string(uid);
  std::vector<std::string> line = {k_setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", VAXTEL_BINARY};
  line.insert(line.end(), command.begin(), command.end());
  return line;
}

// Runs `line` (a program and its arguments) as run_cli does.
RunResult run_line(std::vector<std::string> line, RunOptions opts) {
  opts.program = line.front();
  line.erase(line.begin());
  return run_cli(line, opts);
}

// Runs the built binary with `command` as the account `uid`; only root can run it as
// another account.
RunResult run_as(uid_t uid, const std::vector<std::string>& command, RunOptions opts) {
  if (uid == ::geteuid()) return run_cli(command, opts);
  return run_line(as_account(uid, command), std::move(opts));
}

// `line` run in a mount namespace of its own whose /proc is empty, as in a chroot or a
// sandbox without it; the machine's own /proc stays as it is. Needs root.
std::vector<std::string> without_proc(const std::vector<std::string>& line) {
  std::vector<std::string> hidden = {"/usr/bin/unshare",
                                     "--mount",
                                     "--propagation",
                                     "private",
                                     "/bin/sh",
                                     "-c",
                                     "mount -t tmpfs none /proc && exec \"$@\"",
                                     "sh"};
  hidden.insert(hidden.end(), line.begin(), line.end());
  return hidden;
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
  if (::geteuid() != *uid && ::access(k_setpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "needs " << k_setpriv;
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
      const RunResult r = run_as(*uid, command, {.env = c.env, .unset_env = c.unset_env});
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
      case Planted::fifo: ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0); break;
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

// The names of the entries of `folder`, sorted.
std::vector<std::string> entry_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ConfigSaveE2e, ASaveRemovesNoFileOfTheUsersBesideTheOneItReplaces) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a linked config.toml" : "config.toml in the configuration folder");
    TestHome home;
    const fs::path file = home.config_home() / "vaxtel" / "config.toml";
    const fs::path written = linked ? home.home() / "dotfiles" / "v.toml" : file;
    write_file(written, "url = \"https://a.example\"\n");
    if (linked) {
      fs::create_directories(file.parent_path());
      fs::create_symlink(written, file);
    }
    // Names a backup or a copying tool gives, alike to the temporary names saves once chose.
    const std::string like_temporary = std::string(".").append(written.filename().string()).append(".");
    std::vector<std::string> users = {like_temporary + "backup", like_temporary + "before", like_temporary + "bak001"};
    for (const auto& name : users) write_file(written.parent_path() / name, "keep " + name + "\n");

    const RunResult r = run_cli({"config", "set", "default_website_id", "w1"}, {.home = &home});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(read_file(written), "url = \"https://a.example\"\ndefault_website_id = \"w1\"\n");
    for (const auto& name : users) EXPECT_EQ(read_file(written.parent_path() / name), "keep " + name + "\n");
    // The lock beside the file written, wherever it is.
    users.push_back(written.filename());
    users.push_back(cli::config_lock_path(written).filename());
    std::sort(users.begin(), users.end());
    EXPECT_EQ(entry_names(written.parent_path()), users) << "nothing removed, no temporary file left";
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

// Two accounts other than root, without entries: one whose configuration is saved, and one
// that plants files, folders and links in its way.
constexpr uid_t k_victim = 61001;
constexpr uid_t k_intruder = 61002;

bool can_run_as_others() { return ::geteuid() == 0 && ::access(k_setpriv.c_str(), X_OK) == 0; }

// Gives `path` (not what a link names) to `uid`; fails the running test when it cannot.
void give(const fs::path& path, uid_t uid) { EXPECT_EQ(::lchown(path.c_str(), uid, uid), 0) << path; }

void set_mode(const fs::path& path, mode_t mode) { EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path; }

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The victim's home, in a folder of root's that all may search: `.config` (0755) holds
// `vaxtel` (0700) with the file, and `www` (0755) is a folder of the victim's that no save
// may touch. Everything in it is the victim's.
struct VictimHome {
  explicit VictimHome(const TestHome& test_home, uid_t victim = k_victim)
      : uid(victim),
        root(test_home.home()),
        home(root / "victim"),
        dot_config(home / ".config"),
        folder(dot_config / "vaxtel"),
        file(folder / "config.toml"),
        www(home / "www") {
    set_mode(root.parent_path(), 0755);
    write_file(file, "url = \"https://old.example\"\n");
    write_file(www / "index.html", "hello");
    for (const auto& [path, mode] : std::vector<std::pair<fs::path, mode_t>>{
             {home, 0755}, {dot_config, 0755}, {folder, 0700}, {file, 0600}, {www, 0755}, {www / "index.html", 0644}}) {
      set_mode(path, mode);
      give(path, uid);
    }
  }

  // Runs `config set url {url}` as the victim, with its configuration in `.config`.
  RunResult set_url(const std::string& url) const {
    return run_as(uid, {"config", "set", "url", url}, {.env = {{"XDG_CONFIG_HOME", dot_config.string()}}});
  }

  uid_t uid;
  fs::path root;  // root's
  fs::path home;
  fs::path dot_config;
  fs::path folder;
  fs::path file;
  fs::path www;
};

// Each entry of `folder` (and `folder` itself) with its mode, owner and content.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  const auto add = [&](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    entries[path.string()] = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
                             (S_ISREG(info.st_mode) ? read_file(path).value_or("?") : "");
  };
  add(folder);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) add(entry.path());
  return entries;
}

// How a save refuses a link that another account owns.
std::string foreign_link(const fs::path& link) {
  return link.string() + " is a link owned by another user; remove it, or set XDG_CONFIG_HOME to a folder of your own";
}

// Moves the victim's configuration folder aside and puts the intruder's link to the
// victim's `www` in its place.
void plant_link_to_www(const VictimHome& v) {
  fs::rename(v.folder, v.dot_config / "old");
  fs::create_symlink(v.www, v.folder);
  give(v.folder, k_intruder);
}

TEST(ConfigSaveE2e, NoSaveGoesWhereAnotherAccountCouldHaveRedirectedIt) {
  if (!can_run_as_others()) GTEST_SKIP() << "needs root and " << k_setpriv << " to run as other accounts";
  struct Case {
    std::string name;
    std::function<void(const VictimHome&)> arrange;
    // The refusal's text; empty when the save succeeds, writing the file `saved` names.
    std::function<std::string(const VictimHome&)> refusal;
    std::function<fs::path(const VictimHome&)> saved;
  };
  const auto own_file = [](const VictimHome& v) { return v.file; };
  const std::vector<Case> cases = {
      {"a .config others can write, with the intruder's link to www in it",
       [](const VictimHome& v) {
         set_mode(v.dot_config, 0777);
         plant_link_to_www(v);
       },
       [](const VictimHome& v) { return writable_folder(v.dot_config); }, nullptr},
      {"a .config others can write, unchanged yet", [](const VictimHome& v) { set_mode(v.dot_config, 0777); },
       [](const VictimHome& v) { return writable_folder(v.dot_config); }, nullptr},
      {"a sticky .config with the intruder's link to www in it",
       [](const VictimHome& v) {
         set_mode(v.dot_config, 01777);
         plant_link_to_www(v);
       },
       [](const VictimHome& v) { return foreign_link(v.folder); }, nullptr},
      {"a home the intruder owns", [](const VictimHome& v) { give(v.home, k_intruder); },
       [](const VictimHome& v) { return foreign_folder(v.home); }, nullptr},
      {"the intruder's link at config.toml to a file of the victim's",
       [](const VictimHome& v) {
         write_file(v.www / "config.toml", "url = \"https://www.example\"\n");
         give(v.www / "config.toml", k_victim);
         set_mode(v.www / "config.toml", 0644);
         fs::remove(v.file);
         fs::create_symlink(v.www / "config.toml", v.file);
         give(v.file, k_intruder);
       },
       [](const VictimHome& v) { return foreign_link(v.file); }, nullptr},
      {"the victim's own link to a folder under one others can write",
       [](const VictimHome& v) {
         const fs::path shared = v.root / "shared";
         fs::create_directories(shared / "victim");
         set_mode(shared, 0777);
         give(shared / "victim", k_victim);
         fs::rename(v.folder, shared / "victim" / "vaxtel");
         fs::create_symlink(shared / "victim" / "vaxtel", v.folder);
         give(v.folder, k_victim);
       },
       [](const VictimHome& v) { return writable_folder(v.root / "shared"); }, nullptr},
      {"the victim's own link at config.toml into a folder under one others can write",
       [](const VictimHome& v) {
         const fs::path shared = v.root / "shared";
         fs::create_directories(shared / "victim");
         set_mode(shared, 0777);
         give(shared / "victim", k_victim);
         fs::rename(v.file, shared / "victim" / "config.toml");
         fs::create_symlink(fs::path("..") / ".." / ".." / "shared" / "victim" / "config.toml", v.file);
         give(v.file, k_victim);
       },
       [](const VictimHome& v) { return writable_folder(v.root / "shared"); }, nullptr},
      // What stays allowed.
      {"a sticky .config with the victim's own folder", [](const VictimHome& v) { set_mode(v.dot_config, 01777); },
       nullptr, own_file},
      {"a sticky .config without the folder yet",
       [](const VictimHome& v) {
         set_mode(v.dot_config, 01777);
         fs::remove_all(v.folder);
       },
       nullptr, own_file},
      {"the victim's own link to its own folder",
       [](const VictimHome& v) {
         fs::rename(v.folder, v.home / "dotfiles");
         fs::create_symlink("../dotfiles", v.folder);
         give(v.folder, k_victim);
       },
       nullptr, [](const VictimHome& v) { return v.home / "dotfiles" / "config.toml"; }},
      {"the victim's own link at config.toml to its own file",
       [](const VictimHome& v) {
         fs::create_directories(v.home / "dotfiles");
         give(v.home / "dotfiles", k_victim);
         fs::rename(v.file, v.home / "dotfiles" / "vaxtel.toml");
         fs::create_symlink(v.home / "dotfiles" / "vaxtel.toml", v.file);
         give(v.file, k_victim);
       },
       nullptr, [](const VictimHome& v) { return v.home / "dotfiles" / "vaxtel.toml"; }},
      {"root's link on the way",
       [](const VictimHome& v) {
         fs::rename(v.dot_config, v.home / "real-config");
         fs::create_symlink(v.home / "real-config", v.dot_config);
       },
       nullptr, [](const VictimHome& v) { return v.home / "real-config" / "vaxtel" / "config.toml"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHome test_home;
    const VictimHome v(test_home);
    c.arrange(v);
    const auto www_before = snapshot(v.www);

    const RunResult r = v.set_url("https://new.example");
    EXPECT_EQ(r.out, "");
    if (c.refusal) {
      EXPECT_EQ(r.exit_code, 1) << r;
      EXPECT_EQ(r.err, "Config error: " + c.refusal(v) + "\n");
    } else {
      EXPECT_EQ(r.exit_code, 0) << r;
      EXPECT_EQ(r.err, "Set url = https://new.example\n");
      EXPECT_EQ(read_file(c.saved(v)), "url = \"https://new.example\"\n");
      EXPECT_EQ(mode_of(c.saved(v)), 0600u);
      EXPECT_EQ(fs::status(v.folder).permissions(), fs::perms::owner_all) << "the configuration folder, as linked";
    }
    EXPECT_EQ(snapshot(v.www), www_before) << "the victim's www is as it was";
  }
}

// Account and group databases of a test's own, which the runs it makes read in place of
// the system's (through libnss_wrapper), so that no test changes the machine's accounts.
// The files are readable by every account the runs become.
class FakeAccounts {
 public:
  static bool available() {
#ifdef VAXTEL_NSS_WRAPPER
    return ::access(VAXTEL_NSS_WRAPPER, R_OK) == 0;
#else
    return false;
#endif
  }

  // `passwd` and `group` hold the files' lines.
  FakeAccounts(const std::string& passwd, const std::string& group) {
    set_mode(m_files.home().parent_path(), 0755);
    for (const auto& [path, text] : {std::pair(this->passwd(), passwd), std::pair(this->group(), group)}) {
      write_file(path, text);
      set_mode(path.parent_path(), 0755);
      set_mode(path, 0644);
    }
  }

  // What a run's environment needs to read them.
  std::map<std::string, std::string> env() const {
    return {
#ifdef VAXTEL_NSS_WRAPPER
        {"LD_PRELOAD", VAXTEL_NSS_WRAPPER},
#endif
        {"NSS_WRAPPER_PASSWD", passwd().string()},
        {"NSS_WRAPPER_GROUP", group().string()},
        // A sanitized build's runtime would refuse to start after the preloaded library.
        {"ASAN_OPTIONS", "verify_asan_link_order=0"},
    };
  }

 private:
  fs::path passwd() const { return m_files.config_home() / "passwd"; }
  fs::path group() const { return m_files.config_home() / "group"; }

  TestHome m_files;
};

constexpr gid_t k_victims_group = 61101;
constexpr gid_t k_intruders_group = 61102;

// The accounts of the databases FakeAccounts stands for: root, the victim (primary group
// k_victims_group) and the intruder (primary group `intruders_primary`).
std::string fake_passwd(gid_t intruders_primary = k_intruders_group) {
  return fmt::format(
      "root:x:0:0:root:/root:/bin/sh\n"
      "victim:x:{}:{}::/nonexistent:/usr/sbin/nologin\n"
      "intruder:x:{}:{}::/nonexistent:/usr/sbin/nologin\n",
      k_victim, k_victims_group, k_intruder, intruders_primary);
}

enum class Proc { shown, hidden };

// Runs `command` as the victim, with its configuration in `v.dot_config` and the accounts
// of `accounts`; with Proc::hidden, without /proc.
RunResult run_as_victim(const VictimHome& v, const FakeAccounts& accounts, const std::vector<std::string>& command,
                        Proc proc = Proc::shown) {
  auto env = accounts.env();
  env["XDG_CONFIG_HOME"] = v.dot_config.string();
  const auto line = as_account(v.uid, command);
  return run_line(proc == Proc::hidden ? without_proc(line) : line, {.env = env});
}

void set_group(const fs::path& path, gid_t gid) { EXPECT_EQ(::lchown(path.c_str(), -1, gid), 0) << path; }

TEST(ConfigSaveE2e, AFolderWritableByAGroupOfTheOwnersAloneIsTrusted) {
  if (!can_run_as_others() || !FakeAccounts::available()) {
    GTEST_SKIP() << "needs root, " << k_setpriv << " and libnss_wrapper to run as accounts of the test's own";
  }
  struct Case {
    std::string name;
    std::string groups;  // the group file, past root's
    gid_t intruders_primary = k_intruders_group;
    gid_t folders = k_victims_group;  // the group of the victim's folders
    bool trusted = false;
  };
  const std::vector<Case> cases = {
      {.name = "the victim's own group", .groups = "own:x:61101:\n", .trusted = true},
      {.name = "the victim's own group, listing the victim too", .groups = "own:x:61101:victim\n", .trusted = true},
      {.name = "another group, listing the victim alone",
       .groups = "own:x:61101:\nlisting:x:61103:victim\n",
       .folders = 61103,
       .trusted = true},
      {.name = "the victim's own group, listing the intruder", .groups = "own:x:61101:intruder\n"},
      {.name = "the victim's own group, the intruder's primary group too",
       .groups = "own:x:61101:\n",
       .intruders_primary = k_victims_group},
      {.name = "a group without an entry", .groups = "own:x:61101:\n", .folders = 61199},
      // The lookup by id gives the first entry alone.
      {.name = "the victim's own group, a later entry of its id listing the intruder",
       .groups = "own:x:61101:victim\nown2:x:61101:intruder\n"},
      {.name = "the victim's own group, an earlier entry of its id listing the intruder",
       .groups = "own2:x:61101:intruder\nown:x:61101:victim\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeAccounts accounts(fake_passwd(c.intruders_primary), "root:x:0:\n" + c.groups);
    TestHome test_home;
    const VictimHome v(test_home);
    // A home made with umask 002, its configuration linked to a file in dotfiles.
    const fs::path dotfiles = v.home / "dotfiles";
    fs::create_directories(dotfiles);
    fs::rename(v.file, dotfiles / "vaxtel.toml");
    fs::create_symlink("../../dotfiles/vaxtel.toml", v.file);
    give(v.file, v.uid);
    const std::vector<std::pair<fs::path, mode_t>> modes = {
        {v.home, 0775}, {v.dot_config, 0775}, {v.folder, 0775}, {dotfiles, 0775}, {dotfiles / "vaxtel.toml", 0664}};
    for (const auto& [path, mode] : modes) {
      give(path, v.uid);
      set_mode(path, mode);
      set_group(path, c.folders);
    }

    // The load looks at the configuration folder and the file.
    const RunResult loaded = run_as_victim(v, accounts, {"config", "get", "url"});
    if (c.trusted) {
      EXPECT_EQ(loaded.exit_code, 0) << loaded;
      EXPECT_EQ(loaded.out, "https://old.example\n");
    } else {
      EXPECT_EQ(loaded.exit_code, 1) << loaded;
      EXPECT_EQ(loaded.err, "Config error: " + writable_folder(v.folder) + "\n");
      // So that the save's own walk, past the load every command makes first, is what refuses.
      set_mode(v.folder, 0700);
      set_mode(dotfiles / "vaxtel.toml", 0600);
    }

    // The save walks every folder, and the one of the link's target.
    const RunResult saved = run_as_victim(v, accounts, {"config", "set", "url", "https://new.example"});
    if (c.trusted) {
      EXPECT_EQ(saved.exit_code, 0) << saved;
      EXPECT_EQ(read_file(dotfiles / "vaxtel.toml"), "url = \"https://new.example\"\n");
    } else {
      EXPECT_EQ(saved.exit_code, 1) << saved;
      EXPECT_EQ(saved.err, "Config error: " + writable_folder(v.home) + "\n");
      EXPECT_EQ(read_file(dotfiles / "vaxtel.toml"), "url = \"https://old.example\"\n");
    }
  }
}

// Whether the tests can run as accounts of their own and set ACLs; why not, when they cannot.
std::optional<std::string> cannot_judge_acls() {
  if (!can_run_as_others() || !FakeAccounts::available()) {
    return "needs root, " + k_setpriv + " and libnss_wrapper to run as accounts of the test's own";
  }
  if (::access(k_setfacl.c_str(), X_OK) != 0) return "needs " + k_setfacl;
  return std::nullopt;
}

// Runs the victim's commands, as `proc` says, under a home made with umask 002 whose
// objects are of the victim's own group, which holds the victim alone: each trusted until
// an ACL names someone, or cannot be read.
void expect_acls_judged(Proc proc) {
  enum class Refused { never, at_load, at_save };
  struct Case {
    std::string name;
    // The object given the ACL entry `entry`, or else the mode `mode`; none when empty.
    std::function<fs::path(const VictimHome&)> object;
    std::string entry;
    mode_t mode = 0;
    Refused refused = Refused::never;
    std::function<std::string(const VictimHome&)> refusal;
  };
  const auto unreadable = [](const fs::path& path) {
    return "cannot read the access ACL of " + path.string() + ": Permission denied";
  };
  const auto file = [](const VictimHome& v) { return v.file; };
  const auto file_refused = [](const VictimHome& v) { return v.file.string() + " is writable by group or others"; };
  const std::string intruder = std::to_string(k_intruder);
  const std::vector<Case> cases = {
      {.name = "no ACL: the victim's own group alone"},
      {.name = "the file, writable by a named account",
       .object = file,
       .entry = "u:" + intruder + ":rw",
       .refused = Refused::at_load,
       .refusal = file_refused},
      {.name = "the file, writable by a named group",
       .object = file,
       .entry = "g:" + std::to_string(k_intruders_group) + ":rw",
       .refused = Refused::at_load,
       .refusal = file_refused},
      // Whom the ACL names counts, not what each entry may do.
      {.name = "the file, readable by a named account",
       .object = file,
       .entry = "u:" + intruder + ":r",
       .refused = Refused::at_load,
       .refusal = file_refused},
      // A mask that lets nobody write leaves the entries nothing to write with.
      {.name = "the file, readable by a named account, its mask not writable",
       .object = file,
       .entry = "u:" + intruder + ":r,m:r"},
      {.name = "the configuration folder",
       .object = [](const VictimHome& v) { return v.folder; },
       .entry = "u:" + intruder + ":rwx",
       .refused = Refused::at_load,
       .refusal = [](const VictimHome& v) { return writable_folder(v.folder); }},
      {.name = ".config",
       .object = [](const VictimHome& v) { return v.dot_config; },
       .entry = "u:" + intruder + ":rwx",
       .refused = Refused::at_save,
       .refusal = [](const VictimHome& v) { return writable_folder(v.dot_config); }},
      {.name = "the home",
       .object = [](const VictimHome& v) { return v.home; },
       .entry = "u:" + intruder + ":rwx",
       .refused = Refused::at_save,
       .refusal = [](const VictimHome& v) { return writable_folder(v.home); }},
      // Without read permission the ACL of a folder cannot be read.
      {.name = "the configuration folder, which its owner may not read",
       .object = [](const VictimHome& v) { return v.folder; },
       .mode = 0370,
       .refused = Refused::at_load,
       .refusal = [&](const VictimHome& v) { return unreadable(v.folder); }},
      {.name = ".config, which its owner may not read",
       .object = [](const VictimHome& v) { return v.dot_config; },
       .mode = 0370,
       .refused = Refused::at_save,
       .refusal = [&](const VictimHome& v) { return unreadable(v.dot_config); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeAccounts accounts(fake_passwd(), "root:x:0:\nown:x:61101:\nintruders:x:61102:intruder\n");
    FakeServer server;
    server.on("GET", "/api/websites").reply(200, R"({"data":[]})");
    TestHome test_home;
    const VictimHome v(test_home);
    write_file(v.file, "url = \"" + server.url() + "\"\ntoken = \"victims-token\"\n");
    const std::vector<std::pair<fs::path, mode_t>> modes = {
        {v.home, 0775}, {v.dot_config, 0775}, {v.folder, 0770}, {v.file, 0660}};
    for (const auto& [path, mode] : modes) {
      give(path, v.uid);
      set_mode(path, mode);
      set_group(path, k_victims_group);
    }
    if (c.mode != 0) {
      set_mode(c.object(v), c.mode);
    } else if (c.object) {
      const RunResult acl = run_cli({"-m", c.entry, c.object(v).string()}, {.program = k_setfacl});
      if (acl.exit_code != 0) GTEST_SKIP() << "the file system takes no ACL here: " << acl;
    }

    const RunResult listed = run_as_victim(v, accounts, {"websites", "list"}, proc);
    if (c.refused == Refused::at_load) {
      EXPECT_EQ(listed.exit_code, 1) << listed;
      EXPECT_EQ(listed.err, "Config error: " + c.refusal(v) + "\n");
      EXPECT_TRUE(server.requests().empty()) << server.requests().front().describe();
      continue;
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << listed;
    EXPECT_EQ(requests.front().header("Authorization"), "Bearer victims-token");

    const RunResult saved = run_as_victim(v, accounts, {"config", "set", "url", "https://new.example"}, proc);
    if (c.refused == Refused::at_save) {
      EXPECT_EQ(saved.exit_code, 1) << saved;
      EXPECT_EQ(saved.err, "Config error: " + c.refusal(v) + "\n");
      EXPECT_EQ(read_file(v.file), "url = \"" + server.url() + "\"\ntoken = \"victims-token\"\n");
    } else {
      EXPECT_EQ(saved.exit_code, 0) << saved;
      EXPECT_EQ(read_file(v.file), "url = \"https://new.example\"\ntoken = \"victims-token\"\n");
    }
  }
}

TEST(ConfigSaveE2e, AGroupWritableObjectWhoseAclNamesAnyoneIsNotTrusted) {
  if (const auto why = cannot_judge_acls()) GTEST_SKIP() << *why;
  expect_acls_judged(Proc::shown);
}

// The ACLs are read through the objects themselves, never through /proc.
TEST(ConfigSaveE2e, WithoutProcEveryAclIsJudgedAsWithIt) {
  if (const auto why = cannot_judge_acls()) GTEST_SKIP() << *why;
  const RunResult hidden = run_line(without_proc({"/bin/true"}), {});
  if (hidden.exit_code != 0) GTEST_SKIP() << "cannot hide /proc in a mount namespace here: " << hidden;
  // A sanitized build's runtime reads its options and its memory map in /proc.
  const RunResult version = run_line(without_proc({VAXTEL_BINARY, "--version"}), {});
  if (version.exit_code != 0) GTEST_SKIP() << "this build of the binary cannot start without /proc: " << version;
  expect_acls_judged(Proc::hidden);
}

// Holds the lock of each configuration file given, lets saves start, and releases every
// lock at once when each has been opened by a save, which then polls for it: saves whose
// starts lie far apart (a sanitized build's take most of a second) still meet.
class StartingGate {
 public:
  explicit StartingGate(const std::vector<fs::path>& files) : m_notify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_TRUE(m_notify.valid()) << std::strerror(errno);
    for (const auto& file : files) {
      const fs::path lock = cli::config_lock_path(file);
      cli::Descriptor held(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
      EXPECT_TRUE(held.valid() && ::flock(held.get(), LOCK_EX) == 0) << lock << ": " << std::strerror(errno);
      m_held.push_back(std::move(held));
      // Watched once held, so that only the saves' opens are seen.
      m_waiting.insert(::inotify_add_watch(m_notify.get(), lock.c_str(), IN_OPEN));
    }
  }

  // Releases every lock once each has been opened, or after `limit` (a save that failed
  // before its lock is then reported by its outcome).
  void release_when_all_wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!m_waiting.empty() && std::chrono::steady_clock::now() < deadline) {
      struct pollfd ready = {.fd = m_notify.get(), .events = POLLIN, .revents = 0};
      ::poll(&ready, 1, 100);
      alignas(struct inotify_event) char buffer[4096];
      for (ssize_t got; (got = ::read(m_notify.get(), buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
          const auto* event = reinterpret_cast<const struct inotify_event*>(at);
          m_waiting.erase(event->wd);
          at += sizeof(struct inotify_event) + event->len;
        }
      }
    }
    EXPECT_TRUE(m_waiting.empty()) << "a save never opened its lock";
    m_held.clear();
  }

 private:
  cli::Descriptor m_notify;
  std::vector<cli::Descriptor> m_held;
  std::set<int> m_waiting;
};

// Links the files of two configuration folders, under `root`, to one file, which it gives.
using LinkedLayout = std::function<fs::path(const fs::path& root, const std::vector<fs::path>& files)>;

// Two configuration folders (two homes, or two values of XDG_CONFIG_HOME) whose files lead
// to one file, as `arrange` lays them out: 100 pairs of saves, one from each folder and
// each under its own folder's lock, keep both keys there; that file's folder then holds
// `beside`.
void expect_linked_saves_keep_both_keys(const LinkedLayout& arrange, const std::vector<std::string>& beside) {
  TestHome home;
  const std::vector<fs::path> config_homes = {home.home() / "first", home.home() / "second"};
  std::vector<fs::path> files;
  for (const auto& config_home : config_homes) {
    files.push_back(config_home / "vaxtel" / "config.toml");
    fs::create_directories(files.back().parent_path());
  }
  const fs::path target = arrange(home.home(), files);
  for (int round = 0; round < 100 && !::testing::Test::HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other round, the file is made by the saves themselves.
    const bool present = round % 2 == 1;
    if (present) {
      write_file(target, "token = \"t\"\n");
    } else {
      fs::remove(target);
    }
    const std::string url = fmt::format("https://r{}.example", round);
    const std::string website = fmt::format("w{}", round);
    StartingGate gate(files);
    RunResult first;
    RunResult second;
    std::thread first_run([&] {
      first = run_cli({"config", "set", "url", url}, {.env = {{"XDG_CONFIG_HOME", config_homes[0].string()}}});
    });
    std::thread second_run([&] {
      second = run_cli({"config", "set", "default_website_id", website},
                       {.env = {{"XDG_CONFIG_HOME", config_homes[1].string()}}});
    });
    gate.release_when_all_wait();
    first_run.join();
    second_run.join();
    EXPECT_EQ(first.exit_code, 0) << first;
    EXPECT_EQ(second.exit_code, 0) << second;
    EXPECT_EQ(read_file(target), fmt::format("url = \"{}\"\n{}default_website_id = \"{}\"\n", url,
                                             present ? "token = \"t\"\n" : "", website));
    EXPECT_EQ(entry_names(target.parent_path()), beside);
  }
}

TEST(ConfigSaveE2e, SavesFromTwoFoldersLinkedToOneDotfileKeepBothKeys) {
  expect_linked_saves_keep_both_keys(
      [](const fs::path& root, const std::vector<fs::path>& files) {
        const fs::path target = root / "dotfiles" / "vaxtel.toml";
        fs::create_directories(target.parent_path());
        for (const auto& file : files) fs::create_symlink(target, file);
        return target;
      },
      {"vaxtel.toml", "vaxtel.toml.lock"});
}

TEST(ConfigSaveE2e, SavesFromAFolderLinkedToAnothersFileAndFromThatOneKeepBothKeys) {
  expect_linked_saves_keep_both_keys(
      [](const fs::path&, const std::vector<fs::path>& files) {
        fs::create_symlink(files[1], files[0]);
        return files[1];
      },
      {"config.toml", "config.toml.lock"});
}

// The account `uid` holding a shared lock on every folder and file under `root` that it
// can open (through links too), as any account may, for as long as the object lives.
class LocksOfAnotherAccount {
 public:
  LocksOfAnotherAccount(uid_t uid, const fs::path& root) {
    std::vector<std::string> paths = {root.string()};
    for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path().string());
    int report[2];
    int stop[2];
    if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
      // System calls alone from here: another thread may have held a lock of the C
      // library when the process was copied.
      if (::dup2(report[1], STDOUT_FILENO) < 0 || ::dup2(stop[0], STDIN_FILENO) < 0) ::_exit(1);
      ::close_range(3, ~0U, 0);
      if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(1);
      for (const auto& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        const char held = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? '1' : '0';
        if (::write(STDOUT_FILENO, &held, 1) != 1) ::_exit(1);
      }
      ::close(STDOUT_FILENO);
      // Until the test closes its end, or ends.
      for (char byte = 0;;) {
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR)) ::_exit(0);
      }
    }
    ::close(report[1]);
    ::close(stop[0]);
    m_stop = cli::Descriptor(stop[1]);
    const cli::Descriptor reported(report[0]);
    if (m_pid < 0) {
      ADD_FAILURE() << "fork: " << std::strerror(errno);
      return;
    }
    std::string answers;
    char buffer[256];
    for (ssize_t got; (got = ::read(reported.get(), buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      answers.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(answers.size(), paths.size()) << "the other account's process ended early";
    for (std::size_t i = 0; i < answers.size(); ++i) {
      if (answers[i] == '1') m_held.insert(paths[i]);
    }
  }
  ~LocksOfAnotherAccount() {
    m_stop = cli::Descriptor();
    if (m_pid > 0) {
      while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  LocksOfAnotherAccount(const LocksOfAnotherAccount&) = delete;
  LocksOfAnotherAccount& operator=(const LocksOfAnotherAccount&) = delete;

  bool holds(const fs::path& path) const { return m_held.count(path.string()) != 0; }

 private:
  pid_t m_pid = -1;
  cli::Descriptor m_stop;
  std::set<std::string> m_held;
};

TEST(ConfigSaveE2e, NoOtherAccountCanStopASave) {
  if (!can_run_as_others()) GTEST_SKIP() << "needs root and " << k_setpriv << " to run as other accounts";
  struct Case {
    std::string name;
    // Lays out the victim's configuration; gives the file saves write and what the other
    // account must be seen holding, for the attack to be live.
    std::function<std::pair<fs::path, fs::path>(const VictimHome&)> arrange;
  };
  const std::vector<Case> cases = {
      {"config.toml linked to a file in a dotfiles folder open to all",
       [](const VictimHome& v) {
         const fs::path dotfiles = v.home / "dotfiles";
         fs::create_directories(dotfiles);
         fs::rename(v.file, dotfiles / "vaxtel.toml");
         fs::create_symlink(dotfiles / "vaxtel.toml", v.file);
         for (const auto& [path, mode] : {std::pair(dotfiles, 0755), std::pair(dotfiles / "vaxtel.toml", 0644)}) {
           give(path, v.uid);
           set_mode(path, mode);
         }
         give(v.file, v.uid);
         return std::pair(dotfiles / "vaxtel.toml", dotfiles);
       }},
      {"a configuration folder made open to all, before its first save",
       [](const VictimHome& v) {
         fs::remove_all(v.folder);
         fs::create_directory(v.folder);
         give(v.folder, v.uid);
         set_mode(v.folder, 0755);
         return std::pair(v.file, v.folder);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    server.on("POST", "/api/auth/login")
        .reply(200, R"({"token":"victims-token","user":{"id":"u1","username":"victim","role":"user"}})");
    server.on("POST", "/api/auth/logout").reply(200, "{}");
    TestHome test_home;
    const VictimHome v(test_home);
    const auto [written, held] = c.arrange(v);
    const std::vector<std::vector<std::string>> commands = {
        {"config", "set", "url", server.url()},
        {"auth", "login", "--url", server.url(), "-u", "victim", "-p", "pw"},
        {"config", "set", "default_website_id", "w1"},
        {"auth", "logout"},
    };
    // Before each command, the other account holds whatever it can open by then.
    std::vector<std::unique_ptr<LocksOfAnotherAccount>> holders;
    for (const auto& command : commands) {
      SCOPED_TRACE(::testing::PrintToString(command));
      holders.push_back(std::make_unique<LocksOfAnotherAccount>(k_intruder, v.root));
      const RunResult r = run_as(v.uid, command, {.env = {{"XDG_CONFIG_HOME", v.dot_config.string()}}});
      EXPECT_EQ(r.exit_code, 0) << r;
    }
    EXPECT_TRUE(holders.front()->holds(held)) << held;
    EXPECT_EQ(read_file(written), "url = \"" + server.url() + "\"\ndefault_website_id = \"w1\"\n");
    EXPECT_EQ(server.requests().size(), 2u);
  }
}

TEST(ConfigSaveE2e, ALockAnotherAccountLeftIsRefusedByName) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& lock, const fs::path& elsewhere)> plant;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a FIFO",
       [](const fs::path& lock, const fs::path&) {
         ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
         give(lock, k_intruder);
       },
       "is not a regular file"},
      {"a hard link to a file of theirs",
       [](const fs::path& lock, const fs::path& elsewhere) {
         write_file(elsewhere, "");
         set_mode(elsewhere, 0600);
         give(elsewhere, k_intruder);
         ASSERT_EQ(::link(elsewhere.c_str(), lock.c_str()), 0);
       },
       "is owned by another user"},
  };
  if (!can_run_as_others()) GTEST_SKIP() << "needs root and " << k_setpriv << " to run as other accounts";
  // The victim cannot open what it refuses; root can, and refuses it the same way.
  for (const uid_t runner : {k_victim, ::geteuid()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + (runner == k_victim ? ", as the victim" : ", as root"));
      TestHome test_home;
      const VictimHome v(test_home);
      const fs::path lock = cli::config_lock_path(v.file);
      c.plant(lock, v.root / "theirs");
      if (runner != k_victim) {
        // Root's own configuration in the same place.
        for (const auto& path : {v.home, v.dot_config, v.folder, v.file}) give(path, runner);
      }
      const RunResult r =
          run_as(runner, {"config", "set", "url", "https://new.example"},
                 {.env = {{"XDG_CONFIG_HOME", v.dot_config.string()}}, .timeout = std::chrono::seconds(10)});
      EXPECT_EQ(r.exit_code, 1) << r;
      EXPECT_EQ(r.err, "Config error: " + lock.string() + " " + c.reason + "\n");
      EXPECT_EQ(read_file(v.file), "url = \"https://old.example\"\n");
    }
  }
}

TEST(ConfigSaveE2e, ALockLeftOpenToOthersIsMadeOwnerOnly) {
  // Another account that could open the lock could hold it shared and stop every save.
  const uid_t runner = can_run_as_others() ? k_victim : ::geteuid();
  for (const mode_t mode : {0644, 0666, 0604, 0640}) {
    SCOPED_TRACE(mode);
    TestHome test_home;
    const fs::path lock = cli::config_lock_path(test_home.config_home() / "vaxtel" / "config.toml");
    write_file(lock, "");
    set_mode(lock, mode);
    if (runner != ::geteuid()) {
      set_mode(test_home.home().parent_path(), 0755);
      for (const auto& path : {test_home.config_home(), lock.parent_path(), lock}) give(path, runner);
    }
    const RunResult r = run_as(runner, {"config", "set", "url", "https://new.example"},
                               {.env = {{"XDG_CONFIG_HOME", test_home.config_home().string()}}});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(mode_of(lock), 0600u);
  }
}

// How many times a run of `command` opened the group file, as strace saw it (following
// every thread); nullopt when strace cannot trace here. The run's outcome goes to `run`.
std::optional<int> group_file_opens(const std::vector<std::string>& command, TestHome& home, RunResult& run) {
  const fs::path trace = home.home() / "trace";
  std::vector<std::string> args = {"-f", "-qq", "-e", "trace=open,openat", "-o", trace.string(), VAXTEL_BINARY};
  args.insert(args.end(), command.begin(), command.end());
  // A sanitized build's leak check cannot run under a tracer.
  run = run_cli(args, {.program = "strace", .env = {{"ASAN_OPTIONS", "detect_leaks=0"}}, .home = &home});
  const auto traced = read_file(trace);
  fs::remove(trace);
  if (!traced || traced->empty()) return std::nullopt;
  int opens = 0;
  for (std::size_t at = 0; (at = traced->find("\"/etc/group\"", at)) != std::string::npos; ++at) ++opens;
  return opens;
}

TEST(ConfigSaveE2e, ARunDescribesEachGroupOnce) {
  // However many folders and files of one group a run checks, the group database is read
  // as for one of them: with a directory service, each reading is a round trip.
  TestHome home;
  const fs::path file = home.config_home() / "vaxtel" / "config.toml";
  write_file(file, "url = \"https://old.example\"\n");
  // The file alone is group-writable: the load checks the group once.
  set_mode(file, 0660);
  RunResult got;
  const auto once = group_file_opens({"config", "get", "url"}, home, got);
  if (!once) GTEST_SKIP() << "strace cannot trace here: " << got;
  if (got.err.find("is writable by group or others") != std::string::npos) {
    GTEST_SKIP() << "the group of the account running the tests holds others: " << got;
  }
  EXPECT_EQ(got.exit_code, 0) << got;
  EXPECT_EQ(got.out, "https://old.example\n");
  ASSERT_GT(*once, 0) << "the group is looked up elsewhere than in /etc/group";

  // And the folders: the load checks the configuration folder, the save's walk the folder
  // above it and the configuration folder twice, and the save reads the file again.
  set_mode(home.config_home(), 0775);
  set_mode(file.parent_path(), 0770);
  const auto many = group_file_opens({"config", "set", "url", "https://new.example"}, home, got);
  EXPECT_EQ(got.exit_code, 0) << got;
  EXPECT_EQ(read_file(file), "url = \"https://new.example\"\n");
  EXPECT_EQ(many, once);
}

}  // namespace
}  // namespace vaxtel::test

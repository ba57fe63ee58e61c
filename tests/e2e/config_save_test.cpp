// Saves of the configuration file from several processes at once, where the file is
// looked for when HOME is not set, and files, folders and links that another account could
// have planted, through the built binary, run as other accounts where it matters.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Runs the built binary with `command` as the account `uid` (through setpriv, which needs
// root unless `uid` is the account running the tests).
RunResult run_as(uid_t uid, const std::vector<std::string>& command, RunOptions opts) {
  if (uid == ::geteuid()) return run_cli(command, opts);
  const std::string id = std::to_string(uid);
  std::vector<std::string> args = {"--reuid=" + id, "--regid=" + id, "--clear-groups", VAXTEL_BINARY};
  args.insert(args.end(), command.begin(), command.end());
  opts.program = k_setpriv;
  return run_cli(args, opts);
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
    users.push_back(written.filename());
    if (!linked) users.push_back(cli::config_lock_path(file).filename());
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

const std::string k_useradd = "/usr/sbin/useradd";
const std::string k_userdel = "/usr/sbin/userdel";
const std::string k_groupadd = "/usr/sbin/groupadd";
const std::string k_groupdel = "/usr/sbin/groupdel";

// Groups and accounts (system ones, without home folders) added to the system's databases
// for one test, named after this process so that tests running at once never meet, and
// removed with the object.
class AddedAccounts {
 public:
  AddedAccounts() = default;
  AddedAccounts(const AddedAccounts&) = delete;
  AddedAccounts& operator=(const AddedAccounts&) = delete;
  ~AddedAccounts() {
    // An account goes before the groups it is in.
    for (const auto& name : m_accounts) run_tool(k_userdel, {name});
    for (const auto& name : m_groups) run_tool(k_groupdel, {name});
  }

  // The full names of the account and of the group `suffix`; never alike, as userdel may
  // remove an account's group of the same name.
  static std::string account_name(const std::string& suffix) {
    return "vxt" + std::to_string(::getpid()) + "u-" + suffix;
  }
  static std::string group_name(const std::string& suffix) {
    return "vxt" + std::to_string(::getpid()) + "g-" + suffix;
  }

  // Adds the group `suffix`; its id.
  gid_t add_group(const std::string& suffix) {
    const std::string group = group_name(suffix);
    if (::getgrnam(group.c_str()) != nullptr) run_tool(k_groupdel, {group});  // left by a killed run
    run_tool(k_groupadd, {"--system", group});
    m_groups.push_back(group);
    const struct group* entry = ::getgrnam(group.c_str());
    EXPECT_NE(entry, nullptr) << group;
    return entry != nullptr ? entry->gr_gid : 0;
  }

  // Adds the account `suffix` with the primary group `primary`, listed in the groups
  // `listed` (all by suffix); its id.
  uid_t add_account(const std::string& suffix, const std::string& primary,
                    const std::vector<std::string>& listed = {}) {
    const std::string account = account_name(suffix);
    if (::getpwnam(account.c_str()) != nullptr) run_tool(k_userdel, {account});
    std::vector<std::string> args = {"--system", "--no-create-home", "--no-user-group", "--shell", "/usr/sbin/nologin",
                                     "--gid",    group_name(primary)};
    std::string groups;
    for (const auto& group : listed) {
      if (!groups.empty()) groups += ',';
      groups += group_name(group);
    }
    if (!groups.empty()) args.insert(args.end(), {"--groups", groups});
    args.push_back(account);
    run_tool(k_useradd, args);
    m_accounts.push_back(account);
    const struct passwd* entry = ::getpwnam(account.c_str());
    EXPECT_NE(entry, nullptr) << account;
    return entry != nullptr ? entry->pw_uid : 0;
  }

 private:
  static void run_tool(const std::string& tool, const std::vector<std::string>& args) {
    const RunResult r = run_cli(args, {.program = tool});
    EXPECT_EQ(r.exit_code, 0) << tool << " " << ::testing::PrintToString(args) << "\n" << r;
  }

  std::vector<std::string> m_groups;
  std::vector<std::string> m_accounts;
};

void set_group(const fs::path& path, gid_t gid) { EXPECT_EQ(::lchown(path.c_str(), -1, gid), 0) << path; }

TEST(ConfigSaveE2e, AFolderWritableByAGroupOfTheOwnersAloneIsTrusted) {
  if (!can_run_as_others() || ::access(k_useradd.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "needs root, " << k_setpriv << " and " << k_useradd << " to add and run as other accounts";
  }
  struct Case {
    std::string name;
    // Adds the victim and whom else the case needs; gives the victim's id and the group of
    // its folders.
    std::function<std::pair<uid_t, gid_t>(AddedAccounts&)> arrange;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"the victim's own group",
       [](AddedAccounts& a) {
         const gid_t own = a.add_group("own");
         return std::pair(a.add_account("victim", "own"), own);
       },
       true},
      {"the victim's own group, listing the victim too",
       [](AddedAccounts& a) {
         const gid_t own = a.add_group("own");
         return std::pair(a.add_account("victim", "own", {"own"}), own);
       },
       true},
      {"another group, listing the victim alone",
       [](AddedAccounts& a) {
         a.add_group("own");
         const gid_t listing = a.add_group("listing");
         return std::pair(a.add_account("victim", "own", {"listing"}), listing);
       },
       true},
      {"the victim's own group, listing the intruder",
       [](AddedAccounts& a) {
         const gid_t own = a.add_group("own");
         a.add_group("intruder");
         a.add_account("intruder", "intruder", {"own"});
         return std::pair(a.add_account("victim", "own"), own);
       },
       false},
      {"the victim's own group, the intruder's primary group too",
       [](AddedAccounts& a) {
         const gid_t own = a.add_group("own");
         a.add_account("intruder", "own");
         return std::pair(a.add_account("victim", "own"), own);
       },
       false},
      {"a group without an entry",
       [](AddedAccounts& a) {
         a.add_group("own");
         return std::pair(a.add_account("victim", "own"), group_without_entry());
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AddedAccounts accounts;
    const auto [victim, group] = c.arrange(accounts);
    TestHome test_home;
    const VictimHome v(test_home, victim);
    // A home made with umask 002, its configuration linked to a file in dotfiles.
    const fs::path dotfiles = v.home / "dotfiles";
    fs::create_directories(dotfiles);
    fs::rename(v.file, dotfiles / "vaxtel.toml");
    fs::create_symlink("../../dotfiles/vaxtel.toml", v.file);
    give(v.file, victim);
    const std::vector<std::pair<fs::path, mode_t>> modes = {
        {v.home, 0775}, {v.dot_config, 0775}, {v.folder, 0775}, {dotfiles, 0775}, {dotfiles / "vaxtel.toml", 0664}};
    for (const auto& [path, mode] : modes) {
      give(path, victim);
      set_mode(path, mode);
      set_group(path, group);
    }

    // The load looks at the configuration folder and the file.
    const RunResult loaded =
        run_as(victim, {"config", "get", "url"}, {.env = {{"XDG_CONFIG_HOME", v.dot_config.string()}}});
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
    const RunResult saved = v.set_url("https://new.example");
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

}  // namespace
}  // namespace vaxtel::test

// Tests of the configuration file: folder lookup, reading, the written text, permissions,
// saves that fail without harming the old file, updates that keep what others stored, and
// a file kept behind a symbolic link.
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "cli/config.hpp"
#include "cli/config_location.hpp"
#include "tests/support/config_checks.hpp"
#include "tests/support/env_lookup.hpp"

namespace vaxtel::cli {
namespace {

namespace fs = std::filesystem;

using test::env_of;

// Tests the configuration layer. config_dir and config_path pick a folder from XDG_CONFIG_HOME,
// HOME or the account entry. deserialize_config, guard_toml_text and serialize_config turn TOML
// text into a Config and back. acl_names classifies an access ACL attribute, and load_config,
// save_config and update_config read and replace the file on disk. The ConfigFileTest fixture
// gives each test a fresh folder under the system temporary folder, named by process id. Cases
// that need root to arrange skip themselves otherwise.
TEST(ConfigDir, TakesOnlyAbsoluteFoldersFromXdgHomeOrTheAccount) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::optional<std::string> account_home;
    std::optional<fs::path> want;  // nullopt: no folder
  };
  const std::string no_folder =
      "no configuration folder: neither XDG_CONFIG_HOME nor HOME is an absolute path, and the account has no home "
      "folder";
  // XDG_CONFIG_HOME is used only when absolute, with vaxtel appended. Otherwise an absolute HOME
  // is used with .config/vaxtel appended, otherwise an absolute account home. Failing all three
  // there is no folder and one fixed message; relative or empty values are never joined to
  // anything.
  const std::vector<Case> cases = {
      {"XDG_CONFIG_HOME absolute", {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/acct", "/xdg/vaxtel"},
      {"XDG_CONFIG_HOME relative is ignored",
       {{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/home/u"}},
       "/acct",
       "/home/u/.config/vaxtel"},
      {"XDG_CONFIG_HOME empty is ignored",
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
       "/acct",
       "/home/u/.config/vaxtel"},
      {"HOME only", {{"HOME", "/home/u"}}, "/acct", "/home/u/.config/vaxtel"},
      // Never the working folder, where anyone may have left a file.
      {"HOME empty", {{"HOME", ""}}, "/acct", "/acct/.config/vaxtel"},
      {"HOME relative", {{"HOME", "home"}}, "/acct", "/acct/.config/vaxtel"},
      {"HOME dot", {{"HOME", "."}}, "/acct", "/acct/.config/vaxtel"},
      {"nothing set", {}, "/acct", "/acct/.config/vaxtel"},
      {"nothing set and no account entry", {}, std::nullopt, std::nullopt},
      {"HOME relative and no account entry", {{"HOME", "home"}}, std::nullopt, std::nullopt},
      {"both relative and a relative account home", {{"XDG_CONFIG_HOME", "x"}, {"HOME", "h"}}, "acct", std::nullopt},
      {"an empty account home", {}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The account home is injected as a lambda returning the case's value, so no real account
    // lookup happens.
    const AccountHomeLookup account = [&c] { return c.account_home; };
    // Both functions get the same inputs; config_path must be config_dir plus config.toml, or fail
    // with the same text.
    const auto dir = config_dir(env_of(c.env), account);
    const auto path = config_path(env_of(c.env), account);
    if (c.want) {
      ASSERT_TRUE(dir.ok()) << dir.error().text;
      EXPECT_EQ(*dir, *c.want);
      ASSERT_TRUE(path.ok()) << path.error().text;
      EXPECT_EQ(*path, *c.want / "config.toml");
    } else {
      ASSERT_FALSE(dir.ok()) << *dir;
      EXPECT_EQ(dir.error().text, no_folder);
      ASSERT_FALSE(path.ok()) << *path;
      EXPECT_EQ(path.error().text, no_folder);
    }
  }
}

TEST(ConfigDir, WithoutHomeTheAccountEntryIsAsked) {
  // Uses the real account entry of the running user, and skips when there is none.
  const struct passwd* entry = ::getpwuid(::getuid());
  if (entry == nullptr) GTEST_SKIP() << "the account running the tests has no entry";
  EXPECT_EQ(own_account_home(), std::string(entry->pw_dir));
  // With an empty environment the folder must come from that real entry.
  const auto dir = config_dir(env_of({}));
  ASSERT_TRUE(dir.ok()) << dir.error().text;
  EXPECT_EQ(*dir, fs::path(entry->pw_dir) / ".config" / "vaxtel");
}

TEST(DeserializeConfig, ReadsTheFourStringKeysAndIgnoresTheRest) {
  struct Case {
    std::string name;
    std::string text;
    Config want;
  };
  // Only the four keys at the top level are read. The same names inside tables, arrays of tables
  // or dotted tables are ignored even when their types are wrong, and other top-level keys of any
  // type are ignored too. Names are case-sensitive. Strings are decoded by TOML rules: literal
  // strings, escapes, and a multi-line string dropping the newline right after its opening quotes.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"byte-order mark only", "\xEF\xBB\xBF", {}},
      {"byte-order mark then a key", "\xEF\xBB\xBFurl = \"u\"\n", {.url = "u"}},
      {"empty url is present", "url = \"\"\n", {.url = ""}},
      {"all four",
       "url = \"https://a.example\"\ntoken = \"t\"\napi_key = 'k'\ndefault_website_id = \"w\"\n",
       {.url = "https://a.example", .token = "t", .api_key = "k", .default_website_id = "w"}},
      {"other keys and tables ignored",
       "color = 5\nlist = [1, 2]\ntoken = \"t\"\n[other]\nurl = 5\n[[arr]]\napi_key = 1\n[a.b]\ntoken = true\n",
       {.token = "t"}},
      {"keys are case-sensitive", "URL = \"x\"\nToken = 5\n", {}},
      {"multi-line and escaped strings",
       "url = \"\"\"\na\\tb\"\"\"\ntoken = \"\\u00e9\\\"\"\n",
       {.url = "a\tb", .token = "\xC3\xA9\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = deserialize_config(c.text);
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(*got, c.want);
  }
}

TEST(DeserializeConfig, ReportsPositionAndReasonOfBadContent) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"known key holding a number", "url = 5\n",
       "TOML parse error at line 1, column 7\ninvalid type: integer, expected a string for key `url`"},
      {"known key holding a table", "token = \"t\"\n[api_key]\nx = 1\n",
       "TOML parse error at line 2, column 1\ninvalid type: table, expected a string for key `api_key`"},
      {"same key twice", "url = \"a\"\nurl = \"b\"\n",
       "TOML parse error at line 2, column 7\nError while parsing key-value pair: cannot redefine existing string"},
      {"unterminated string", "url = \"abc",
       "TOML parse error at line 1, column 11\nError while parsing string: encountered end-of-file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = deserialize_config(c.text);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().text, c.want);
  }
}

TEST(DeserializeConfig, ParseErrorsNeverQuoteTheOffendingLine) {
  // Each document holds a token-like value with a mistake on its line; none of the value
  // may show in the message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"token = \"s3cr\\qet9\"\n", "\\q"},
      {"token = s3cret9\n", "s3c"},
      {"token = 12s3cret9\n", "s3c"},
      {"token = 99999999999999999999999\n", "999"},
      {"token = \"s3cret9\" s3cret9\n", "s3c"},
      {"token = \"ok\"\ntoken = \"s3cret9\"\n", "s3c"},
      {"token = tru3s3cret9\n", "3s3"},
      {"s3cret9 = = 1\n", "s3c"},
      {"[s3cret9\n", "s3c"},
      {"token = \"s3cret9\\uZZZZ\"\n", "ZZ"},
      {"token = 0xs3cret9\n", "s3c"},
      {"token = 1979-05-27Ts3cret9\n", "s3c"},
      {"token = 2024-47-01\n", "47"},
  };
  for (const auto& [document, secret] : cases) {
    SCOPED_TRACE(document);
    const auto got = deserialize_config(document);
    ASSERT_FALSE(got.ok());
    const std::string& text = got.error().text;
    EXPECT_TRUE(text.starts_with("TOML parse error at line ")) << text;
    // Every message starts with the position prefix and contains none of the marked fragment, so
    // no part of the offending line is copied into the text.
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
  }
}

// Characters the TOML library must not meet where it tests for white space: none reaches
// it, and each document reads as TOML reads it, or is refused with a clean error.
TEST(GuardTomlText, NothingTheLibraryMustNotSeeReachesIt) {
  struct Case {
    std::string name;
    std::string text;
    std::string guarded;
    std::optional<std::string> url;  // the value read, or nullopt for an error
  };
  const std::string section = "\xC2\xA7";                // U+00A7
  const std::string arabic = "\xEF\xBA\xBF";             // U+FEBF
  const std::string ideographic_space = "\xE3\x80\x80";  // U+3000, which the library knows
  const std::string replacement = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"after a value", "url=\"a\"" + arabic + "\n", "url=\"a\"" + replacement + "\n", std::nullopt},
      {"trimmed after a line-ending backslash", "url = \"\"\"\\\n" + section + "\"\"\"\n",
       "url = \"\"\"\\\n\\u00A7\"\"\"\n", section},
      {"trimmed over blank lines and blanks", "url = \"\"\"a\\  \r\n\n\t" + section + "b\"\"\"\n",
       "url = \"\"\"a\\  \r\n\n\t\\u00A7b\"\"\"\n", "a" + section + "b"},
      {"in a basic string", "url = \"" + section + "\"\n", "url = \"\\u00A7\"\n", section},
      {"in a multi-line basic string", "url = \"\"\"" + section + "\"\"\"\n", "url = \"\"\"\\u00A7\"\"\"\n", section},
      {"in a literal string", "url = '\"\\" + section + "'\n", "url = \"\\\"\\\\\\u00A7\"\n", "\"\\" + section},
      {"in a multi-line literal string", "url = '''\\\n" + section + "''''\n", "url = \"\"\"\\\\\n\\u00A7'\"\"\"\n",
       "\\\n" + section + "'"},
      {"a literal string without any is kept", "url = 'a\\b'\n", "url = 'a\\b'\n", "a\\b"},
      {"in a comment", "# " + section + "\nurl = \"x\"\n", "# " + replacement + "\nurl = \"x\"\n", "x"},
      {"as a key", section + " = \"a\"\n", replacement + " = \"a\"\n", std::nullopt},
      {"an invalid escape", "url = \"\"\"a\\" + section + "\"\"\"\n", "url = \"\"\"a\\" + replacement + "\"\"\"\n",
       std::nullopt},
      {"blanks after a backslash that does not end the line", "url = \"\"\"a\\  " + section + "\"\"\"\n",
       "url = \"\"\"a\\  \\u00A7\"\"\"\n", std::nullopt},
      {"after an escaped backslash", "url = \"\"\"a\\\\" + section + "\"\"\"\n", "url = \"\"\"a\\\\\\u00A7\"\"\"\n",
       "a\\" + section},
      {"after an escaped quote", "url = \"\"\"a\\\"" + section + "\"\"\"\n", "url = \"\"\"a\\\"\\u00A7\"\"\"\n",
       "a\"" + section},
      {"closing quotes after the trim", "url = \"\"\"a\\\n  \"\"\"\n", "url = \"\"\"a\\\n  \"\"\"\n", "a"},
      {"white space the library knows", "url = \"a\" " + ideographic_space + "\n",
       "url = \"a\" " + ideographic_space + "\n", std::nullopt},
      // Quotes the library does not take for the start of a string (found by fuzzing).
      {"quotes in a bad value",
       std::string("u=4\0"
                   "444=2u\"\"\"4\xEF\xBB\xBD"
                   "4[= [4",
                   22),
       std::string("u=4\0"
                   "444=2u\"\"\"4\\uFEFD4[= [4",
                   25),
       std::nullopt},
  };
  // No guarded text may still contain any of these byte sequences anywhere.
  const std::vector<std::string> tripping = {section, arabic, "\xEF\xBB\xBD"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string guarded = guard_toml_text(c.text);
    EXPECT_EQ(guarded, c.guarded);
    for (const auto& bad : tripping) EXPECT_EQ(guarded.find(bad), std::string::npos) << "left for the library";
    // The raw text is passed, so the value can only come out as listed if deserialize_config
    // applies the guard itself.
    const auto read = deserialize_config(c.text);
    if (c.url) {
      ASSERT_TRUE(read.ok()) << read.error().text;
      EXPECT_EQ(read->url, c.url);
    } else {
      ASSERT_FALSE(read.ok());
      // Only the line is pinned for failures; the column is left to the parser.
      EXPECT_TRUE(read.error().text.starts_with("TOML parse error at line 1, column ")) << read.error().text;
    }
  }
  // Invalid UTF-8, including a sequence cut off at the end, passes through the guard unchanged;
  // deserialize_config then refuses it with its own message.
  EXPECT_EQ(guard_toml_text("url = \"\xFF\"\n# \xC2"), "url = \"\xFF\"\n# \xC2") << "invalid UTF-8 is kept";
  EXPECT_EQ(deserialize_config("url = \"\xFF\"\n").error().text, "stream did not contain valid UTF-8");
}

// An access ACL attribute as the kernel lays it out: the version, then each entry's tag,
// permissions and id, little-endian.
std::string acl_attribute(std::uint32_t version, const std::vector<std::uint16_t>& tags) {
  std::string bytes;
  // Appends `size` bytes, lowest first; put(2, 4) appends the bytes 02 00 00 00.
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(version, 4);
  for (const std::uint16_t tag : tags) {
    put(tag, 2);
    // Every entry gets the same permissions, so only the tags differ between cases.
    put(ACL_READ | ACL_WRITE, 2);
    // Named user and named group entries get a concrete id; every other tag gets ACL_UNDEFINED_ID.
    put(tag == ACL_USER || tag == ACL_GROUP ? 61002 : ACL_UNDEFINED_ID, 4);
  }
  return bytes;
}

TEST(AclNames, NamedEntriesAreSomeoneAndAnythingNotUnderstoodIsUnknown) {
  struct Case {
    std::string name;
    std::string attribute;
    AclNames want;
  };
  // Owner, owning group, mask and others give nobody, and any named user or group gives someone.
  // Anything that cannot be fully read gives unknown: empty, truncated, a wrong version or an
  // unknown tag. Unknown wins even after a named entry has been seen.
  const std::vector<std::uint16_t> plain = {ACL_USER_OBJ, ACL_GROUP_OBJ, ACL_OTHER};
  const std::vector<std::uint16_t> masked = {ACL_USER_OBJ, ACL_GROUP_OBJ, ACL_MASK, ACL_OTHER};
  // Three entries of 8 bytes after the 4-byte version make 28 bytes; keeping 3 cuts into the
  // version, and dropping 1 cuts into the last entry.
  const std::string whole = acl_attribute(POSIX_ACL_XATTR_VERSION, {ACL_USER_OBJ, ACL_USER, ACL_GROUP_OBJ});
  const std::vector<Case> cases = {
      {"the owner, the group and others", acl_attribute(POSIX_ACL_XATTR_VERSION, plain), AclNames::nobody},
      {"with a mask", acl_attribute(POSIX_ACL_XATTR_VERSION, masked), AclNames::nobody},
      {"no entry", acl_attribute(POSIX_ACL_XATTR_VERSION, {}), AclNames::nobody},
      {"a named account",
       acl_attribute(POSIX_ACL_XATTR_VERSION, {ACL_USER_OBJ, ACL_USER, ACL_GROUP_OBJ, ACL_MASK, ACL_OTHER}),
       AclNames::someone},
      {"a named group",
       acl_attribute(POSIX_ACL_XATTR_VERSION, {ACL_USER_OBJ, ACL_GROUP_OBJ, ACL_GROUP, ACL_MASK, ACL_OTHER}),
       AclNames::someone},
      {"empty", "", AclNames::unknown},
      {"shorter than the version", whole.substr(0, 3), AclNames::unknown},
      {"cut within an entry", whole.substr(0, whole.size() - 1), AclNames::unknown},
      {"version 1", acl_attribute(1, plain), AclNames::unknown},
      {"version 2 in the low half only", acl_attribute(0x10000 | POSIX_ACL_XATTR_VERSION, plain), AclNames::unknown},
      {"an unknown tag", acl_attribute(POSIX_ACL_XATTR_VERSION, {ACL_USER_OBJ, 0x40, ACL_OTHER}), AclNames::unknown},
      {"a known tag's byte in the high half",
       acl_attribute(POSIX_ACL_XATTR_VERSION, {ACL_USER_OBJ, ACL_GROUP_OBJ << 8, ACL_OTHER}), AclNames::unknown},
      // What may not be understood decides, wherever it is.
      {"a named account, then an unknown tag", acl_attribute(POSIX_ACL_XATTR_VERSION, {ACL_USER, 0x40}),
       AclNames::unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(acl_names(c.attribute), c.want);
  }
}

TEST(SerializeConfig, WritesPresentFieldsInOrderWithTomlEscapes) {
  // An empty record writes nothing. Present fields, even empty ones, are written in the fixed
  // order url, token, api_key, default_website_id, and absent ones are left out.
  EXPECT_EQ(*serialize_config({}), "");
  EXPECT_EQ(*serialize_config({.token = "t0k"}), "token = \"t0k\"\n");
  EXPECT_EQ(*serialize_config({.url = "", .token = "t", .api_key = "k", .default_website_id = "w"}),
            "url = \"\"\ntoken = \"t\"\napi_key = \"k\"\ndefault_website_id = \"w\"\n");
  EXPECT_EQ(*serialize_config({.url = "u", .default_website_id = "w"}), "url = \"u\"\ndefault_website_id = \"w\"\n");
  EXPECT_EQ(*serialize_config({.url = std::string("q\"b\\n\n\t\b\f\r\x01\x1f\x7f\0\xC3\xA9\xC2\x9B", 18)}),
            "url = \"q\\\"b\\\\n\\n\\t\\b\\f\\r\\u0001\\u001F\\u007F\\u0000\xC3\xA9\xC2\x9B\"\n");
  // A value that is not valid UTF-8 cannot be written, and the error names its key.
  const auto bad = serialize_config({.api_key = "k\xFF"});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text, "cannot write `api_key`: the value is not valid UTF-8");
}

using test::foreign_folder;
using test::group_without_entry;
using test::writable_folder;

class ConfigFileTest : public ::testing::Test {
 protected:
  // The process id in the name keeps concurrent test processes apart; remove_all first clears
  // whatever an earlier killed run left behind.
  void SetUp() override {
    m_root = fs::temp_directory_path() / ("vaxtel-config-" + std::to_string(::getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    m_file = m_root / "vaxtel" / "config.toml";
  }
  // Owner permissions are given back to the config folder in case a test restricted them; errors
  // are ignored because the folder may not exist.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(m_root / "vaxtel", fs::perms::owner_all, ignored);
    fs::remove_all(m_root);
  }

  static mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps the permission bits plus setuid, setgid and sticky, dropping the file type bits so the
    // result compares with octal modes.
    return info.st_mode & 07777;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Entries of the configuration folder but the lock file, to see that no temporary file
  // was left behind.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_file.parent_path())) {
      // The lock file is left out because it stays between saves; any other extra entry would be a
      // leftover temporary file.
      if (entry.path() != config_lock_path(m_file)) names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path m_root;
  fs::path m_file;
};

TEST_F(ConfigFileTest, MissingFileOrFolderGivesEmptyRecordAndCreatesNothing) {
  const auto got = load_config(m_file);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, Config{});
  // Loading a missing file must not create its folder.
  EXPECT_FALSE(fs::exists(m_file.parent_path()));
}

// Another run's save puts the file in place at any moment: a read sees it whole or not at
// all, and never fails because it was missing when opened and there when looked at again.
TEST_F(ConfigFileTest, AFileThatComesAndGoesReadsAsAbsentOrWhole) {
  // A second thread keeps renaming the file in and out of place.
  const fs::path away = m_root / "vaxtel" / "away.toml";
  write(away, "url = \"u\"\n");
  std::atomic<bool> done{false};
  std::thread mover([&] {
    while (!done) {
      ::rename(away.c_str(), m_file.c_str());
      ::rename(m_file.c_str(), away.c_str());
    }
  });
  int absent = 0;
  int whole = 0;
  std::optional<std::string> failure;
  // Up to 100000 loads, stopping at the first one that errors or returns a record that is neither
  // empty nor the full settings.
  for (int i = 0; i < 100000 && !failure; ++i) {
    const auto got = load_config(m_file);
    if (!got.ok()) {
      failure = got.error().text;
    } else if (*got == Config{}) {
      ++absent;
    } else if (*got == Config{.url = "u"}) {
      ++whole;
    } else {
      failure = "unexpected settings";
    }
  }
  done = true;
  mover.join();
  // The counts show in the message whether both states were actually met before a failure.
  EXPECT_EQ(failure, std::nullopt) << "after " << absent << " absent and " << whole << " whole reads";
}

TEST_F(ConfigFileTest, UnreadableContentIsAnError) {
  // A file holding a byte that is not valid UTF-8 fails with the same message deserialize_config
  // gives.
  write(m_file, "url = \"caf\xE9\"\n");
  auto got = load_config(m_file);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text, "stream did not contain valid UTF-8");

  fs::remove(m_file);
  // A folder at the file's path fails with the path followed by the system's message.
  fs::create_directory(m_file);
  got = load_config(m_file);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text, m_file.string() + ": Is a directory");
}

TEST_F(ConfigFileTest, SaveThenLoadGivesBackTheSameRecord) {
  // Covers all fields empty, which differs from absent, plus quotes, backslashes, line breaks,
  // control bytes and NUL. The round trip must be exact and the file text must equal
  // serialize_config's output.
  const std::vector<Config> records = {
      {},
      {.token = "only"},
      {.url = "", .token = "", .api_key = "", .default_website_id = ""},
      {.url = "https://a.example/\"quoted\"",
       .token = "back\\slash",
       .api_key = "line\nbreak\r\n",
       .default_website_id = std::string("ctl\x01\x7f\0\t\b\f\xC2\x9B\xE2\x80\x94", 14)},
  };
  for (const auto& record : records) {
    ASSERT_TRUE(save_config(record, m_file).ok());
    const auto got = load_config(m_file);
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(*got, record);
    EXPECT_EQ(read(m_file), *serialize_config(record));
  }
}

TEST_F(ConfigFileTest, CreatesMissingFoldersOwnerOnly) {
  const fs::path deep = m_root / "a" / "b" / "vaxtel" / "config.toml";
  // The existing root is made 0755 to show that a save does not change folders it did not create.
  fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  ASSERT_TRUE(save_config({.url = "u"}, deep).ok());
  // Every folder the save creates is 0700, and the file itself is 0600.
  EXPECT_EQ(mode_of(m_root / "a"), 0700u);
  EXPECT_EQ(mode_of(m_root / "a" / "b"), 0700u);
  EXPECT_EQ(mode_of(deep.parent_path()), 0700u);
  EXPECT_EQ(mode_of(m_root), 0755u);  // an existing folder keeps its mode
  EXPECT_EQ(mode_of(deep), 0600u);
}

TEST_F(ConfigFileTest, FileIsOwnerOnlyAfterEverySave) {
  write(m_file, "url = \"old\"\n");
  // Starts readable by group and others; the save brings it back to 0600 and replaces the content
  // rather than merging it.
  fs::permissions(m_file,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  ASSERT_EQ(mode_of(m_file), 0644u);
  ASSERT_TRUE(save_config({.token = "t"}, m_file).ok());
  EXPECT_EQ(mode_of(m_file), 0600u);
  EXPECT_EQ(read(m_file), "token = \"t\"\n");
  // Only config.toml remains, so the temporary file was renamed into place.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.toml"});
}

TEST_F(ConfigFileTest, FailedRenameLeavesTheOldEntryAndNoTemporaryFile) {
  // A folder in the file's place makes the final rename fail, also for root.
  fs::create_directories(m_file);
  // The file inside shows the folder in the way was neither removed nor replaced.
  write(m_file / "keep", "x");
  const auto got = save_config({.url = "u"}, m_file);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text, m_file.string() + ": Is a directory");
  EXPECT_EQ(read(m_file / "keep"), "x");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.toml"});
}

TEST_F(ConfigFileTest, FailedWriteLeavesTheOldFileUntouched) {
  // A file-size limit makes the write itself fail part-way, also for root.
  write(m_file, "url = \"old\"\n");
  // Lowering RLIMIT_FSIZE to 16 bytes makes the write of a 100-character token fail part-way with
  // a size error. SIGXFSZ is ignored so the process gets an error instead of being killed. Both
  // are restored straight after the save, before any assertion can return.
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto got = save_config({.token = std::string(100, 't')}, m_file);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previous_handler);

  ASSERT_FALSE(got.ok());
  // The error names .config.toml.tmp in the same folder, which is where the failed write went.
  EXPECT_EQ(got.error().text, (m_file.parent_path() / ".config.toml.tmp").string() + ": File too large");
  EXPECT_EQ(read(m_file), "url = \"old\"\n");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.toml"});
}

TEST_F(ConfigFileTest, FolderThatCannotBeCreatedIsAnError) {
  write(m_root / "blocker", "file, not folder");
  const auto got = save_config({.url = "u"}, m_root / "blocker" / "vaxtel" / "config.toml");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text, (m_root / "blocker").string() + ": Not a directory");
}

TEST_F(ConfigFileTest, ReadOnlyFolderLeavesTheOldFileUntouched) {
  // Root ignores folder permissions, so this case cannot be arranged for root.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions; the rename and size-limit cases cover it";
  // The configuration folder is made 0700 by every save; the folder a link leads to is not.
  const fs::path dotfiles = m_root / "dotfiles";
  write(dotfiles / "vaxtel.toml", "url = \"old\"\n");
  fs::create_directories(m_file.parent_path());
  fs::create_symlink(dotfiles / "vaxtel.toml", m_file);
  // The link target's folder is made read and search only, so no temporary file can be created
  // beside the target; it is reopened right after so TearDown can remove it.
  fs::permissions(dotfiles, fs::perms::owner_read | fs::perms::owner_exec);
  const auto got = save_config({.url = "new"}, m_file);
  fs::permissions(dotfiles, fs::perms::owner_all);
  ASSERT_FALSE(got.ok());
  // The temporary file is placed beside the link's target, not beside the link.
  EXPECT_EQ(got.error().text, (dotfiles / ".vaxtel.toml.tmp").string() + ": Permission denied");
  EXPECT_EQ(read(m_file), "url = \"old\"\n");
  // symlink_status counts even a dangling link, so nothing at all may be left under that name.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dotfiles / ".vaxtel.toml.tmp")));
}

TEST_F(ConfigFileTest, AnUpdateAppliesItsChangeToWhatTheFileHoldsNow) {
  write(m_file, "url = \"https://a\"\ntoken = \"t\"\n");
  // The change is applied to what is read from the file now, so the existing url and token
  // survive, and the merged record is returned.
  const auto updated = update_config(m_file, [](Config& config) { config.default_website_id = "w1"; });
  ASSERT_TRUE(updated.ok()) << updated.error().text;
  const Config want{.url = "https://a", .token = "t", .default_website_id = "w1"};
  EXPECT_EQ(*updated, want);
  EXPECT_EQ(load_config(m_file).value(), want);
  EXPECT_EQ(mode_of(m_file), 0600u);
}

TEST_F(ConfigFileTest, AFileThatCannotBeReadLeavesEverythingAsItWas) {
  const std::string broken = "url = \"caf\xE9\"\n";
  write(m_file, broken);
  bool applied = false;
  // When the read fails, the change is never applied and nothing is written.
  const auto updated = update_config(m_file, [&](Config&) { applied = true; });
  ASSERT_FALSE(updated.ok());
  EXPECT_EQ(updated.error().text, "stream did not contain valid UTF-8");
  EXPECT_FALSE(applied);
  EXPECT_EQ(read(m_file), broken);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.toml"});
}

TEST_F(ConfigFileTest, OnlyTheTemporaryFileOfAKilledSaveIsRemovedByTheNextSave) {
  write(m_file, "url = \"old\"\n");
  // A leftover with the exact temporary name is removed by the next save.
  write(m_file.parent_path() / ".config.toml.tmp", "token = \"half-written secret\"\n");
  // Names alike, with six characters where random temporary names had them, are the user's.
  write(m_file.parent_path() / ".config.toml.a1B2c3", "kept");
  write(m_file.parent_path() / ".config.toml.notmine", "kept");
  ASSERT_TRUE(save_config({.url = "new"}, m_file).ok());
  EXPECT_EQ(read(m_file), "url = \"new\"\n");
  // The listing is sorted, so the dot-prefixed names come before config.toml.
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{".config.toml.a1B2c3", ".config.toml.notmine", "config.toml"}));
}

TEST_F(ConfigFileTest, ALinkedFileStaysALinkAndItsTargetChanges) {
  const fs::path dotfiles = m_root / "dotfiles" / "vaxtel.toml";
  write(dotfiles, "url = \"old\"\n");
  fs::create_directories(m_file.parent_path());
  // A relative link, as dotfile managers make them.
  fs::create_symlink(fs::path("..") / "dotfiles" / "vaxtel.toml", m_file);
  const auto updated = update_config(m_file, [](Config& config) { config.token = "t"; });
  ASSERT_TRUE(updated.ok()) << updated.error().text;
  EXPECT_TRUE(fs::is_symlink(m_file));
  // The write goes to the target through the link, with the old url kept and the token added,
  // while the link itself stays a link.
  EXPECT_EQ(read(dotfiles), "url = \"old\"\ntoken = \"t\"\n");
  EXPECT_EQ(mode_of(dotfiles), 0600u);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.toml"});
  std::vector<std::string> beside_target;
  for (const auto& entry : fs::directory_iterator(dotfiles.parent_path())) {
    beside_target.push_back(entry.path().filename());
  }
  std::sort(beside_target.begin(), beside_target.end());
  // The lock sits beside the target as its name plus .lock, and no temporary file remains there.
  EXPECT_EQ(beside_target, (std::vector<std::string>{"vaxtel.toml", "vaxtel.toml.lock"}))
      << "its lock, and no temporary file, beside the target";
}

// Gives `path` the group `gid`; false when that is not allowed (only root may give a file
// to a group it is not in).
bool give_to_group(const fs::path& path, gid_t gid) { return ::lchown(path.c_str(), -1, gid) == 0; }

TEST_F(ConfigFileTest, ASaveClosesTheOwnFolderButRefusesOneOthersCanWrite) {
  struct Case {
    std::string name;
    mode_t mode;
    bool saved;
  };
  // The group-writable cases give the folder a group that holds no account alone, which
  // only root can do; they come last.
  const std::vector<Case> cases = {
      {"readable by all", 0755, true},
      {"writable by others", 0757, false},
      {"writable by group", 0775, false},
      {"writable but not readable by group", 0730, false},
  };
  const fs::path folder = m_file.parent_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(m_file, "url = \"old\"\n");
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    // Granting group write needs the folder given to a group holding no account alone. Without
    // root, GTEST_SKIP ends the whole test, which is why those cases come last.
    if ((c.mode & S_IWGRP) != 0 && !give_to_group(folder, group_without_entry())) {
      GTEST_SKIP() << "cannot give a folder to another group without root";
    }
    const auto got = save_config({.url = "new"}, m_file);
    if (c.saved) {
      ASSERT_TRUE(got.ok()) << got.error().text;
      EXPECT_EQ(mode_of(folder), 0700u);
      EXPECT_EQ(read(m_file), "url = \"new\"\n");
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().text, writable_folder(folder));
      EXPECT_EQ(mode_of(folder), c.mode);
      EXPECT_EQ(read(m_file), "url = \"old\"\n");
      EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.toml"});
    }
  }
}

TEST_F(ConfigFileTest, AFileOrFolderOthersCanWriteIsNeitherReadNorUpdated) {
  struct Case {
    std::string name;
    std::function<bool()> arrange;  // false: the case cannot be made here
    std::string want;
  };
  const fs::path folder = m_file.parent_path();
  const fs::path dotfiles = m_root / "dotfiles" / "vaxtel.toml";
  // Gives `path` the mode `mode` and, with Group::foreign, a group that holds no account
  // alone, which only root can: those cases come last.
  enum class Group { own, foreign };
  // Returns a lambda, so the mode is applied only when the case is arranged, after the tree is
  // rebuilt; the lambda returns false when the foreign group cannot be given.
  const auto set_mode = [](const fs::path& path, mode_t mode, Group group = Group::own) {
    return [path, mode, group] {
      EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
      return group == Group::own || give_to_group(path, group_without_entry());
    };
  };
  const std::vector<Case> cases = {
      {"file writable by others", set_mode(m_file, 0602), m_file.string() + " is writable by group or others"},
      {"folder writable by others", set_mode(folder, 0703), writable_folder(folder)},
      {"linked file writable by others",
       [&] {
         fs::remove(m_file);
         write(dotfiles, "url = \"https://planted.example\"\n");
         EXPECT_EQ(::chmod(dotfiles.c_str(), 0666), 0);
         fs::create_symlink(dotfiles, m_file);
         return true;
       },
       m_file.string() + " is writable by group or others"},
      {"file writable by group", set_mode(m_file, 0620, Group::foreign),
       m_file.string() + " is writable by group or others"},
      {"folder writable by group", set_mode(folder, 0770, Group::foreign), writable_folder(folder)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tree is rebuilt for each case because arranging changes modes and links.
    fs::remove_all(m_root);
    write(m_file, "url = \"https://planted.example\"\n");
    if (!c.arrange()) GTEST_SKIP() << "cannot give a file to another group without root";
    const std::string& want = c.want;

    // The load is refused rather than returning the planted url.
    const auto loaded = load_config(m_file);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().text, want);

    bool applied = false;
    // The update is refused before the change is applied, and the file keeps its planted text.
    const auto updated = update_config(m_file, [&](Config& config) {
      applied = true;
      config.token = "t";
    });
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error().text, want);
    EXPECT_FALSE(applied);
    EXPECT_EQ(read(m_file), "url = \"https://planted.example\"\n");
  }
}

// Changes the owner of `path` to an account other than the one running the tests; false
// when that is not allowed (only root may give a file away).
bool give_away(const fs::path& path) {
  // Chooses an id different from the effective user id, so the owner really changes.
  const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
  return ::lchown(path.c_str(), other, other) == 0;
}

TEST_F(ConfigFileTest, AFileFolderOrLockOfAnotherAccountIsRefused) {
  struct Case {
    std::string name;
    fs::path given_away;
    bool read;   // a read still works: only a save takes the lock
    bool saved;  // a save that reads nothing replaces a file it does not trust
    std::string want;
  };
  const fs::path lock = config_lock_path(m_file);
  // A foreign file blocks loads and updates, yet a plain save succeeds because it reads nothing
  // and replaces the file. A foreign folder blocks everything. A foreign lock leaves reads working
  // but blocks every save.
  const std::vector<Case> cases = {
      {"the file", m_file, false, true, m_file.string() + " is owned by another user"},
      {"its folder", m_file.parent_path(), false, false, foreign_folder(m_file.parent_path())},
      {"the lock", lock, true, false, lock.string() + " is owned by another user"},
  };
  const std::string planted = "url = \"https://planted.example\"\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_root);
    write(m_file, planted);
    // The lock is created ahead of time so that it exists and can be given away.
    write(config_lock_path(m_file), "");
    if (!give_away(c.given_away)) GTEST_SKIP() << "cannot give a file to another account without root";
    const std::string& want = c.want;

    const auto loaded = load_config(m_file);
    if (c.read) {
      ASSERT_TRUE(loaded.ok()) << loaded.error().text;
    } else {
      ASSERT_FALSE(loaded.ok());
      EXPECT_EQ(loaded.error().text, want);
    }
    // An update is refused in all three cases, and the planted text is left in place.
    const auto updated = update_config(m_file, [](Config& config) { config.token = "t"; });
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error().text, want);
    EXPECT_EQ(read(m_file), planted);

    const auto saved = save_config({.token = "t"}, m_file);
    if (c.saved) {
      ASSERT_TRUE(saved.ok()) << saved.error().text;
      EXPECT_EQ(read(m_file), "token = \"t\"\n");
    } else {
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.error().text, want);
      EXPECT_EQ(read(m_file), planted);
    }
  }
}

TEST_F(ConfigFileTest, ALockThatIsNotARegularFileStopsTheSave) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& lock)> plant;
  };
  const fs::path elsewhere = m_root / "elsewhere";
  // A FIFO or a link, even one leading to a regular file, in the lock's place stops the save: the
  // lock must itself be a regular file.
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
      {"a link to a file",
       [&](const fs::path& lock) {
         write(elsewhere, "");
         fs::create_symlink(elsewhere, lock);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_root);
    write(m_file, "url = \"old\"\n");
    c.plant(config_lock_path(m_file));
    // The save fails before touching the file, which keeps its old content.
    const auto saved = save_config({.url = "new"}, m_file);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().text, config_lock_path(m_file).string() + " is not a regular file");
    EXPECT_EQ(read(m_file), "url = \"old\"\n");
  }
}

}  // namespace
}  // namespace vaxtel::cli

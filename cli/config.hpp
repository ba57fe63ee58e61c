#pragma once
// The configuration file: the record, where the file lives, reading it with toml++ and
// writing it by hand, replacing the old file atomically with owner-only permissions, and
// refusing a file, or a folder or link on the way to it, that another account could have
// written. Where the file is, the checks and the walk are in config_location.cpp, the text
// in config_text.cpp, and the replacement of the file in config_save.cpp.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "api/env.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// The stored settings; an empty text is a present value, distinct from an absent one.
struct Config {
  std::optional<std::string> url{};
  std::optional<std::string> token{};
  std::optional<std::string> api_key{};
  std::optional<std::string> default_website_id{};

  bool operator==(const Config&) const = default;
};

// What went wrong with the configuration file: the text that follows "Config error: ".
struct ConfigError {
  std::string text;
};

// The program's code reads the environment through the client library's lookup.
using api::EnvLookup;
using api::process_env;

// Gives the home folder of the account the program runs as; nullopt without one.
using AccountHomeLookup = std::function<std::optional<std::string>()>;

// The home folder in the password database's entry for the account the program runs as;
// nullopt when there is no entry or it names no folder.
std::optional<std::string> own_account_home();

// The configuration folder: $XDG_CONFIG_HOME, else `.config` in the profile folder (HOME,
// else the home folder `account_home` gives); then "vaxtel". An empty or relative value
// counts as unset. Fails when none of them is an absolute path: the working folder, where
// anyone may have left a file, is never used. Touches no file.
Result<std::filesystem::path, ConfigError> config_dir(const EnvLookup& env = process_env,
                                                      const AccountHomeLookup& account_home = own_account_home);

// config_dir(env, account_home) / "config.toml"; fails as config_dir does.
Result<std::filesystem::path, ConfigError> config_path(const EnvLookup& env = process_env,
                                                       const AccountHomeLookup& account_home = own_account_home);

// In what follows, a folder or file counts as writable by group only when its group holds
// an account other than its owner (holds_only in cli/accounts.hpp) or its access ACL names
// any account or group (the group bits are then the ACL's mask, which bounds those
// entries): the group of its own that many systems give every account, with a umask of
// 002, lets in nobody else.
//
// A save walks from the root to the file, so that nobody but the user and root can have
// steered where it writes the credentials. A load does not walk: in a home whose folders
// the walk refuses, every command would fail; and a link planted on the way can only lead
// the load to a file the user owns and others cannot write, which the load checks.

// Reads the file at `file` (following a symbolic link) through one descriptor, opened
// without waiting, relative to its folder opened once. A folder that cannot be opened, or a
// file the open does not find, gives the empty record: that open alone decides, so a file
// another run's save puts in place meanwhile never makes an error. Fails, naming the path,
// when the file's folder is owned by another user or writable by group or others ("{path}
// is owned by another user; set XDG_CONFIG_HOME to a folder of your own", "{path} is
// writable by group or others; fix it with chmod go-w {path}"), when the file is
// ("{path} is owned by another user", "{path} is writable by group or others"), when it is
// not a regular file ("{path} is not a regular file"), and when the system fails ("{path}:
// {reason}", as for a folder in its place: "{path}: Is a directory"); and when the text is
// not UTF-8, is not valid TOML, or holds a known key whose value is not a string; parse
// errors start with "TOML parse error at line {L}, column {C}" and never quote the file's
// text.
Result<Config, ConfigError> load_config(const std::filesystem::path& file);

// Reads a configuration document from `text` (a leading byte-order mark is skipped).
// Fails as load_config does for text that is not UTF-8 and for malformed or mistyped
// content.
Result<Config, ConfigError> deserialize_config(std::string_view text);

// `text` with the characters the TOML library must not meet rewritten: a non-ASCII
// character where the library tests for white space makes it reach a point it assumes
// unreachable (undefined behaviour), and it tests wherever it does not know it is inside a
// string. So none of them reaches it: in a basic string such a character becomes its
// \uXXXX escape (right after a backslash, an invalid escape, U+FFFD), a literal string
// holding one is written as the basic string of the same value, and anywhere else, where
// it is never valid TOML, it becomes U+FFFD. Everything else is kept byte for byte.
// Cannot fail.
std::string guard_toml_text(std::string_view text);

// The document save_config writes: one `key = "value"` line per present field, in the order
// url, token, api_key, default_website_id. Fails when a value is not valid UTF-8, which no
// TOML file can hold.
Result<std::string, ConfigError> serialize_config(const Config& config);

// The lock file beside `file`: its name with ".lock" added.
std::filesystem::path config_lock_path(const std::filesystem::path& file);

// How long a save waits for another run's lock before it gives up.
inline constexpr std::chrono::seconds k_lock_wait{5};

// Writes `config` to `file` under the lock. First it walks from the root to the file's
// folder, one entry at a time, each opened relative to the folder before it, and makes
// missing folders (mode 0700). Every folder on the way must be owned by the user or root
// and not writable by group or others unless sticky (as /tmp; the entry below it must then
// be the user's or root's, as every entry on the way must be); every link on the way must
// be the user's or root's, and its target is walked in the same way. The file's own folder
// must be the user's and not writable by group or others. A refusal names the folder or
// link, the fault and the fix, as load_config words a folder's, or "{path} is a link owned
// by another user; remove it, or set XDG_CONFIG_HOME to a folder of your own". Then the
// folder, as opened, is set to 0700, and the lock is taken in it, waiting at most
// k_lock_wait ("timed out waiting for the lock on {lock path}"; a lock file that is not a
// regular file or is owned by another user fails as load_config words it); the lock file
// is set to 0600. The file replaced (see below) has a lock of its own beside it, named by
// config_lock_path, taken in the same way after the first unless it is that same file:
// saves that reach one file through links from several configuration folders thus
// exclude each other, and no lock is ever on a folder, nor on a file others may open.
// Then a temporary file (mode 0600, one fixed name, any file of that name removed first
// and the new one made exclusively; no other file is removed) is written next to the file,
// or, when `file` is the user's own symbolic link (which stays a link), next to the end of
// its chain of links, whose folder must be reached and owned as the file's folder is;
// another user's link at `file` is refused as above. It is synced and renamed over, all
// relative to the folders opened by the walk, so that a swap of a folder or link after the
// checks changes nothing. On any failure the old file is left as it was and no temporary
// file remains; an error of the system gives "{path}: {reason}".
Result<void, ConfigError> save_config(const Config& config, const std::filesystem::path& file);

// This run's change to the stored settings.
using ConfigEdit = std::function<void(Config&)>;

// Applies `edit` to the file as it is now: checks the folders and takes the lock as
// save_config does, reads the file it would replace (never through a link there), applies
// `edit` to what it read and writes the result as save_config does, so that concurrent
// runs each keep their own change. Gives the record as written. Fails, leaving everything
// as it was, as save_config does, and when the file is refused or cannot be read or parsed
// (as load_config fails, naming `file`).
Result<Config, ConfigError> update_config(const std::filesystem::path& file, const ConfigEdit& edit);

}  // namespace vaxtel::cli

// Where the configuration file is, whether the folders and links on the way to it and the
// file itself can be trusted, the walk a save makes to it, and loading it.
#include "cli/config_location.hpp"

#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <fmt/format.h>

#include "cli/accounts.hpp"

namespace vaxtel::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_file_name = "config.toml";
// As many links as the system itself follows in one path.
constexpr int k_max_links = 40;

constexpr std::string_view k_own_folder_hint = "set XDG_CONFIG_HOME to a folder of your own";

ConfigError folder_not_owned(const fs::path& path) {
  return ConfigError{fmt::format("{} is owned by another user; {}", path.string(), k_own_folder_hint)};
}

ConfigError folder_writable(const fs::path& path) {
  return ConfigError{
      fmt::format("{} is writable by group or others; fix it with chmod go-w {}", path.string(), path.string())};
}

ConfigError link_not_owned(const fs::path& path) {
  return ConfigError{
      fmt::format("{} is a link owned by another user; remove it, or {}", path.string(), k_own_folder_hint)};
}

ConfigError acl_unreadable(const fs::path& path, std::string_view reason) {
  return ConfigError{fmt::format("cannot read the access ACL of {}: {}", path.string(), reason)};
}

// What the access ACL of the open `fd` (found at `path`) says: see acl_names. A file system
// without ACLs has none. The attribute is read through a descriptor open for reading,
// which an O_PATH one is not: a folder is opened again for it, so that /proc is not needed.
Result<AclNames, ConfigError> read_acl_names(const fs::path& path, int fd) {
  constexpr const char* k_attribute = "system.posix_acl_access";
  std::string acl(sizeof(posix_acl_xattr_header) + 32 * sizeof(posix_acl_xattr_entry), '\0');
  Descriptor readable;
  for (;;) {
    const ssize_t got = ::fgetxattr(readable.valid() ? readable.get() : fd, k_attribute, acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<std::size_t>(got));
      return acl_names(acl);
    }
    if (errno == EBADF && !readable.valid()) {
      readable = Descriptor(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!readable.valid()) return acl_unreadable(path, system_error(errno).text);
      continue;
    }
    if (errno == ENODATA || errno == EOPNOTSUPP) return AclNames::nobody;
    if (errno != ERANGE || acl.size() >= (1u << 20)) return acl_unreadable(path, system_error(errno).text);
    acl.resize(acl.size() * 2);
  }
}

// Whether an account other than the owner may write the open `fd`: others may, or its
// group may and holds another account, or an ACL entry names someone (with an ACL the
// group bits of the mode are its mask, the most any named entry may do). Where every
// account has a group of its own and a umask of 002, folders are group-writable by the
// owner's group alone, which lets in nobody else. Fails when the ACL that would tell
// cannot be read.
Result<bool, ConfigError> writable_by_others(const fs::path& path, int fd, const struct stat& info) {
  if ((info.st_mode & S_IWOTH) != 0) return true;
  if ((info.st_mode & S_IWGRP) == 0) return false;
  const auto names = read_acl_names(path, fd);
  if (!names) return names.error();
  if (*names == AclNames::unknown) return acl_unreadable(path, "its format is unknown");
  return *names == AclNames::someone || !group_holds_only(info.st_gid, info.st_uid);
}

// A file that another account owns, or may write, could hold anything by now: its
// settings (a server that then receives our credentials) are not ours to use.
Result<void, ConfigError> check_own_file(const fs::path& path, int fd, const struct stat& info) {
  if (info.st_uid != ::geteuid()) return not_owned(path);
  const auto writable = writable_by_others(path, fd, info);
  if (!writable) return writable.error();
  if (*writable) return ConfigError{fmt::format("{} is writable by group or others", path.string())};
  return {};
}

// The folder that holds the file: whoever may write it may replace the file, now or
// after we wrote it.
Result<void, ConfigError> check_own_folder(const fs::path& path, int fd, const struct stat& info) {
  if (info.st_uid != ::geteuid()) return folder_not_owned(path);
  const auto writable = writable_by_others(path, fd, info);
  if (!writable) return writable.error();
  if (*writable) return folder_writable(path);
  return {};
}

// A folder on the way to it: whoever may change its entries may put a link or a folder of
// their own in the place of the next one. Root is trusted, as it must be; a group that
// may write the folder must hold its owner, we or root, alone. In a sticky folder (/tmp)
// others may add entries but only an entry's owner may replace it, and the walk takes only
// entries that are ours or root's.
Result<void, ConfigError> check_on_the_way(const fs::path& path, int fd, const struct stat& info) {
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return folder_not_owned(path);
  if ((info.st_mode & S_ISVTX) != 0) return {};
  const auto writable = writable_by_others(path, fd, info);
  if (!writable) return writable.error();
  if (*writable) return folder_writable(path);
  return {};
}

// The text of the link open at `link` (opened with O_PATH | O_NOFOLLOW); nullopt with errno
// set when it cannot be read.
std::optional<fs::path> read_link(int link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t got = ::readlinkat(link, "", target.data(), target.size());
    if (got < 0) return std::nullopt;
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      return fs::path(target);
    }
    if (target.size() >= (1u << 16)) {
      errno = ENAMETOOLONG;
      return std::nullopt;
    }
    target.resize(target.size() * 2);
  }
}

// Opens the folder `dir` (absolute) one entry at a time from the root, each relative to the
// folder before it, so that what is checked is what is then used, whatever is renamed or
// linked meanwhile. Every folder on the way passes check_on_the_way and every link on the
// way is ours or root's; a link's target is walked on in the same way, from the root when
// it is absolute and else from the folder that holds the link, as the system resolves it.
// A missing folder is made (mode 0700) or fails, as `missing` says. The folder reached is
// checked only as one on the way: the caller says what more it needs.
Result<WalkedFolder, ConfigError> walk_to_folder(const fs::path& dir, Missing missing) {
  std::vector<WalkedFolder> chain;
  std::deque<fs::path> ahead(dir.begin(), dir.end());
  int links = 0;
  bool just_made = false;
  while (!ahead.empty()) {
    const fs::path name = std::move(ahead.front());
    ahead.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (chain.size() > 1) chain.pop_back();
      continue;
    }
    const bool root = name.has_root_directory();
    if (!root && chain.empty()) return system_failure(dir, ENOENT);  // not absolute
    const fs::path path = root ? fs::path("/") : chain.back().path / name;
    Descriptor entry(root ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                          : ::openat(chain.back().fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.valid()) {
      const int error = errno;
      if (error != ENOENT || missing == Missing::fail || just_made) return system_failure(path, error);
      if (::mkdirat(chain.back().fd.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        return system_failure(path, errno);
      }
      // Whatever holds the name now, ours or planted meanwhile, is looked at as any other.
      just_made = true;
      ahead.push_front(name);
      continue;
    }
    just_made = false;
    struct stat info {};
    if (::fstat(entry.get(), &info) != 0) return system_failure(path, errno);
    if (S_ISLNK(info.st_mode)) {
      if (info.st_uid != ::geteuid() && info.st_uid != 0) return link_not_owned(path);
      if (++links > k_max_links) return system_failure(path, ELOOP);
      const auto target = read_link(entry.get());
      if (!target) return system_failure(path, errno);
      if (target->is_absolute()) chain.clear();
      ahead.insert(ahead.begin(), target->begin(), target->end());
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return system_failure(path, ENOTDIR);
    if (auto checked = check_on_the_way(path, entry.get(), info); !checked) return checked.error();
    chain.push_back({std::move(entry), path});
  }
  if (chain.empty()) return system_failure(dir, ENOENT);
  return std::move(chain.back());
}

}  // namespace

AclNames acl_names(std::string_view attribute) {
  constexpr std::size_t k_header = sizeof(posix_acl_xattr_header);
  constexpr std::size_t k_entry = sizeof(posix_acl_xattr_entry);
  // The kernel's numbers are little-endian, whatever the machine.
  const auto number = [&](std::size_t at, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      value |= std::uint32_t{static_cast<unsigned char>(attribute[at + i])} << 8 * i;
    }
    return value;
  };
  if (attribute.size() < k_header || (attribute.size() - k_header) % k_entry != 0) return AclNames::unknown;
  if (number(offsetof(posix_acl_xattr_header, a_version), sizeof(posix_acl_xattr_header::a_version)) !=
      POSIX_ACL_XATTR_VERSION) {
    return AclNames::unknown;
  }
  AclNames names = AclNames::nobody;
  for (std::size_t at = k_header; at < attribute.size(); at += k_entry) {
    switch (number(at + offsetof(posix_acl_xattr_entry, e_tag), sizeof(posix_acl_xattr_entry::e_tag))) {
      case ACL_USER:
      case ACL_GROUP: names = AclNames::someone; break;
      case ACL_USER_OBJ:
      case ACL_GROUP_OBJ:
      case ACL_MASK:
      case ACL_OTHER: break;
      // An entry of a kind not known here might let anyone in.
      default: return AclNames::unknown;
    }
  }
  return names;
}

ConfigError system_failure(const fs::path& path, const SystemError& error) {
  return ConfigError{fmt::format("{}: {}", path.string(), error.text)};
}
ConfigError system_failure(const fs::path& path, int error) { return system_failure(path, system_error(error)); }

ConfigError not_regular(const fs::path& path) {
  return ConfigError{fmt::format("{} is not a regular file", path.string())};
}

ConfigError not_owned(const fs::path& path) {
  return ConfigError{fmt::format("{} is owned by another user", path.string())};
}

fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

Result<WalkedFolder, ConfigError> walk_to_own_folder(const fs::path& dir, Missing missing) {
  auto folder = walk_to_folder(dir, missing);
  if (!folder) return folder;
  struct stat info {};
  if (::fstat(folder->fd.get(), &info) != 0) return system_failure(folder->path, errno);
  if (auto own = check_own_folder(folder->path, folder->fd.get(), info); !own) return own.error();
  return folder;
}

Result<Destination, ConfigError> save_destination(const WalkedFolder& config_folder, const std::string& name) {
  Destination at{Descriptor(::fcntl(config_folder.fd.get(), F_DUPFD_CLOEXEC, 0)), config_folder.path, name};
  if (!at.folder.valid()) return system_failure(config_folder.path, errno);
  for (int links = 0;; ++links) {
    const Descriptor entry(::openat(at.folder.get(), at.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.valid()) {
      if (errno == ENOENT) return at;
      return system_failure(at.path(), errno);
    }
    struct stat info {};
    if (::fstat(entry.get(), &info) != 0) return system_failure(at.path(), errno);
    if (!S_ISLNK(info.st_mode)) return at;
    if (info.st_uid != ::geteuid()) return link_not_owned(at.path());
    if (links == k_max_links) return system_failure(at.path(), ELOOP);
    const auto target = read_link(entry.get());
    if (!target) return system_failure(at.path(), errno);
    const fs::path next = at.folder_path / *target;  // an absolute target replaces the folder
    const fs::path next_name = next.filename();
    if (next_name.empty() || next_name == "." || next_name == "..") return system_failure(at.path(), EISDIR);
    auto folder = walk_to_own_folder(next.parent_path(), Missing::fail);
    if (!folder) return folder.error();
    at = Destination{std::move(folder->fd), std::move(folder->path), next_name.string()};
  }
}

Result<Config, ConfigError> read_config_at(int folder, const std::string& name, int flags, const fs::path& shown) {
  // Without waiting: a FIFO in the file's place is opened at once and then refused.
  const Descriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags));
  if (!fd.valid()) {
    // The open's own answer decides: a file that was not there is no file, whatever the
    // name holds a moment later (another run's save may just have put it in place).
    if (errno == ENOENT || errno == ENOTDIR) return Config{};
    if (errno == ELOOP && (flags & O_NOFOLLOW) != 0) return not_regular(shown);
    return system_failure(shown, errno);
  }
  // What is checked is what is read: the open file, not the name a second time.
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system_failure(shown, errno);
  if (S_ISDIR(info.st_mode)) return system_failure(shown, EISDIR);
  if (!S_ISREG(info.st_mode)) return not_regular(shown);
  if (auto trusted = check_own_file(shown, fd.get(), info); !trusted) return trusted.error();
  auto text = read_whole_descriptor(fd.get());
  if (!text) return system_failure(shown, text.error());
  return deserialize_config(*text);
}

std::optional<std::string> own_account_home() {
  auto account = account_entry(::getuid());
  if (!account || account->home.empty()) return std::nullopt;
  return std::move(account->home);
}

Result<fs::path, ConfigError> config_dir(const EnvLookup& env, const AccountHomeLookup& account_home) {
  // A relative value would make the folder depend on where the command is run from.
  auto absolute = [](const std::optional<std::string>& value) { return value && fs::path(*value).is_absolute(); };
  fs::path base;
  if (const auto xdg = env("XDG_CONFIG_HOME"); absolute(xdg)) {
    base = *xdg;
  } else if (const auto home = env("HOME"); absolute(home)) {
    base = fs::path(*home) / ".config";
  } else if (const auto own = account_home(); absolute(own)) {
    // Without HOME (cron, services) the account's entry still knows the folder.
    base = fs::path(*own) / ".config";
  } else {
    return ConfigError{
        "no configuration folder: neither XDG_CONFIG_HOME nor HOME is an absolute path, and the account has no "
        "home folder"};
  }
  return base / "vaxtel";
}

Result<fs::path, ConfigError> config_path(const EnvLookup& env, const AccountHomeLookup& account_home) {
  auto dir = config_dir(env, account_home);
  if (!dir) return dir;
  return *dir / k_file_name;
}

Result<Config, ConfigError> load_config(const fs::path& file) {
  // A folder out of reach (missing, not a folder, or not searchable) holds no file of ours.
  const Descriptor folder(::open(folder_of(file).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return Config{};
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return system_failure(folder_of(file), errno);
  if (auto own = check_own_folder(folder_of(file), folder.get(), info); !own) return own.error();
  return read_config_at(folder.get(), file.filename().string(), 0, file);
}

}  // namespace vaxtel::cli

// Reading and writing the configuration file.
#include "cli/config.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "cli/accounts.hpp"
#include "cli/system_file.hpp"
#include "api/utf8.hpp"

namespace vaxtel::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_file_name = "config.toml";
constexpr std::string_view k_bom = "\xEF\xBB\xBF";
// As many links as the system itself follows in one path.
constexpr int k_max_links = 40;

// An error of the system about `path`, in the one form every such message has.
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

// Whether an account other than the owner may write it: others may, or its group may and
// holds another account. Where every account has a group of its own and a umask of 002,
// folders are group-writable by the owner's group alone, which lets in nobody else.
bool writable_by_others(const struct stat& info) {
  if ((info.st_mode & S_IWOTH) != 0) return true;
  return (info.st_mode & S_IWGRP) != 0 && !group_holds_only(info.st_gid, info.st_uid);
}

// A file that another account owns, or may write, could hold anything by now: its
// settings (a server that then receives our credentials) are not ours to use.
Result<void, ConfigError> check_own_file(const fs::path& path, const struct stat& info) {
  if (info.st_uid != ::geteuid()) return not_owned(path);
  if (writable_by_others(info)) {
    return ConfigError{fmt::format("{} is writable by group or others", path.string())};
  }
  return {};
}

// The folder that holds the file: whoever may write it may replace the file, now or
// after we wrote it.
Result<void, ConfigError> check_own_folder(const fs::path& path, const struct stat& info) {
  if (info.st_uid != ::geteuid()) return folder_not_owned(path);
  if (writable_by_others(info)) return folder_writable(path);
  return {};
}

// A folder on the way to it: whoever may change its entries may put a link or a folder of
// their own in the place of the next one. Root is trusted, as it must be; a group that
// may write the folder must hold its owner, we or root, alone. In a sticky folder (/tmp)
// others may add entries but only an entry's owner may replace it, and the walk takes only
// entries that are ours or root's.
Result<void, ConfigError> check_on_the_way(const fs::path& path, const struct stat& info) {
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return folder_not_owned(path);
  if ((info.st_mode & S_ISVTX) == 0 && writable_by_others(info)) return folder_writable(path);
  return {};
}

// An open descriptor, closed with the object.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : m_fd(fd) {}
  Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  int release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd = -1;
};

fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

ConfigError parse_error_at(std::uint32_t line, std::uint32_t column, std::string_view reason) {
  return ConfigError{fmt::format("TOML parse error at line {}, column {}\n{}", line, column, reason)};
}

// Syntax tokens toml++ quotes in its own fixed texts ("expected ']'"); any other quoted
// part comes from the document.
bool is_fixed_token(std::string_view quoted) {
  static constexpr std::string_view k_tokens[] = {":",  "]",  "]]", "[",   "[[",  "}",   "{",   "-",   ".",
                                                  "=",  "T",  "t",  "x",   "X",   "0",   "0x",  "0o",  "0b",
                                                  "\\n", "\\r", "\\v", "\\f", "\\e", "\\x"};
  for (const auto token : k_tokens) {
    if (quoted == token) return true;
  }
  return false;
}

// toml++ quotes parts of the offending line in its descriptions ("saw 'x'", a key name, the
// digits of a number). The line may hold a token, so everything after "saw" and every
// quoted part that isn't a fixed syntax token is dropped; the position says where to look.
std::string redact_reason(std::string_view description) {
  if (const auto saw = description.find(" saw "); saw != std::string_view::npos) {
    description = description.substr(0, saw);
  }
  std::string kept;
  while (!description.empty()) {
    const auto open = description.find('\'');
    kept += description.substr(0, open);
    if (open == std::string_view::npos) break;
    const auto close = description.find('\'', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view quoted = description.substr(open, close - open + 1);
    if (is_fixed_token(quoted.substr(1, quoted.size() - 2))) kept += quoted;
    description.remove_prefix(close + 1);
  }
  std::string tidy;
  for (const char c : kept) {
    if (c == ' ' && (tidy.empty() || tidy.back() == ' ')) continue;
    tidy += c;
  }
  while (!tidy.empty() && (tidy.back() == ' ' || tidy.back() == ',')) tidy.pop_back();
  if (tidy.empty()) return "invalid TOML";
  if (tidy.back() == ':') tidy += " invalid TOML";
  return tidy;
}

std::string_view type_name(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "table";
    case toml::node_type::array: return "array";
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::date: return "date";
    case toml::node_type::time: return "time";
    case toml::node_type::date_time: return "datetime";
    case toml::node_type::none: break;
  }
  return "value";
}

Result<Config, ConfigError> read_table(const toml::table& table) {
  Config config;
  const std::pair<std::string_view, std::optional<std::string>*> fields[] = {
      {"url", &config.url},
      {"token", &config.token},
      {"api_key", &config.api_key},
      {"default_website_id", &config.default_website_id},
  };
  for (const auto& [key, field] : fields) {
    const toml::node* node = table.get(key);
    if (node == nullptr) continue;
    if (const auto* text = node->as_string()) {
      *field = text->get();
      continue;
    }
    const auto& where = node->source().begin;
    return parse_error_at(where.line, where.column,
                          fmt::format("invalid type: {}, expected a string for key `{}`", type_name(*node), key));
  }
  return config;
}

void append_escaped(std::string& out, std::string_view value) {
  for (const char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
}

Result<void, ConfigError> write_all(int fd, std::string_view text, const fs::path& path) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_failure(path, errno);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Fills the temporary file at `path` and closes it; `fd` is closed whatever happens.
Result<void, ConfigError> fill_and_close(int fd, std::string_view text, const fs::path& path) {
  Result<void, ConfigError> result = write_all(fd, text, path);
  if (result.ok() && ::fchmod(fd, 0600) != 0) result = system_failure(path, errno);
  if (result.ok() && ::fsync(fd) != 0) result = system_failure(path, errno);
  if (::close(fd) != 0 && result.ok()) result = system_failure(path, errno);
  return result;
}

// A descriptor of the folder `folder` (one that only finds entries) that can be listed,
// synced and have its mode changed.
Descriptor reopen_folder(int folder) { return Descriptor(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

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

// A folder reached by walk_to_folder: a descriptor that only finds entries (O_PATH), and
// the path it was reached by, with links resolved.
struct WalkedFolder {
  Descriptor fd;
  fs::path path;
};

enum class Missing { create, fail };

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
    if (auto checked = check_on_the_way(path, info); !checked) return checked.error();
    chain.push_back({std::move(entry), path});
  }
  if (chain.empty()) return system_failure(dir, ENOENT);
  return std::move(chain.back());
}

// walk_to_folder(dir, missing), then the folder itself must be ours alone.
Result<WalkedFolder, ConfigError> walk_to_own_folder(const fs::path& dir, Missing missing) {
  auto folder = walk_to_folder(dir, missing);
  if (!folder) return folder;
  struct stat info {};
  if (::fstat(folder->fd.get(), &info) != 0) return system_failure(folder->path, errno);
  if (auto own = check_own_folder(folder->path, info); !own) return own.error();
  return folder;
}

// An open file holding an exclusive flock; the kernel drops the lock when the process dies.
class FileLock {
 public:
  // Opens the lock file `path` in the open folder `folder` (never through a link, never
  // waiting on a FIFO), makes it owner-only and locks it, polling, for at most
  // k_lock_wait: a run that holds the lock and never lets go, whoever it is, must not stop
  // every later save for good.
  Result<void, ConfigError> take(int folder, const fs::path& path) {
    const std::string name = path.filename().string();
    m_fd = Descriptor(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!m_fd.valid()) {
      const int error = errno;
      if (error == ELOOP) return not_regular(path);
      // Another account's file or FIFO is refused as root, who can open it, refuses it.
      struct stat info {};
      if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode)) return not_regular(path);
        if (info.st_uid != ::geteuid()) return not_owned(path);
      }
      return system_failure(path, error);
    }
    struct stat info {};
    if (::fstat(m_fd.get(), &info) != 0) return system_failure(path, errno);
    if (!S_ISREG(info.st_mode)) return not_regular(path);
    if (info.st_uid != ::geteuid()) return not_owned(path);
    // A lock others can open they can hold with a shared lock, which stops every save.
    if (::fchmod(m_fd.get(), 0600) != 0) return system_failure(path, errno);
    const auto deadline = std::chrono::steady_clock::now() + k_lock_wait;
    while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return system_failure(path, errno);
      if (std::chrono::steady_clock::now() >= deadline) {
        return ConfigError{fmt::format("timed out waiting for the lock on {}", path.string())};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

 private:
  Descriptor m_fd;
};

// Where a save writes: the name `name` in the open folder `folder` (reached as
// `folder_path`).
struct Destination {
  Descriptor folder;
  fs::path folder_path;
  std::string name;

  fs::path path() const { return folder_path / name; }
};

// The file a save replaces: `name` in the configuration folder, or the end of the chain of
// links it starts, so that a linked configuration stays linked. Only our own links are
// followed (someone else's would have us write, and make owner-only, what it names), and
// the folder of each target must be reached and owned as the configuration folder is.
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

// Writes `text` to the file `at` through one fixed temporary name beside it; the caller
// holds the lock, so at most one temporary file exists, and a later save reuses it. No
// other name is ever removed: files beside it that look like temporaries are the user's.
Result<void, ConfigError> replace_file(const Destination& at, std::string_view text) {
  // Built by appending: g++ 12 warns falsely on "." + string.
  std::string temp_name = ".";
  temp_name += at.name;
  temp_name += ".tmp";
  const fs::path temp = at.folder_path / temp_name;
  const int folder = at.folder.get();
  // Whatever holds the name now (a killed save's file, or a FIFO or a link to another's
  // file that someone planted) is removed, and the file is made anew, ours alone.
  if (::unlinkat(folder, temp_name.c_str(), 0) != 0 && errno != ENOENT) return system_failure(temp, errno);
  const int fd = ::openat(folder, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return system_failure(temp, errno);

  auto filled = fill_and_close(fd, text, temp);
  if (filled.ok() && ::renameat(folder, temp_name.c_str(), folder, at.name.c_str()) != 0) {
    filled = system_failure(at.path(), errno);
  }
  if (!filled) {
    ::unlinkat(folder, temp_name.c_str(), 0);
    return filled.error();
  }

  // The new file is in place; syncing the folder only makes the rename durable sooner, so
  // a failure here is not worth failing the command for.
  if (const Descriptor synced = reopen_folder(folder); synced.valid()) ::fsync(synced.get());
  return {};
}

// Walks to the file's folder (making missing folders), refuses it when another account
// could have written into it or into a folder on the way, makes it owner-only (closing it
// to readers too) and takes the lock in it. Gives the folder, which the save then uses.
Result<WalkedFolder, ConfigError> prepare_and_lock(const fs::path& file, FileLock& lock) {
  std::error_code error;
  const fs::path absolute = fs::absolute(file, error);
  if (error) return system_failure(file, error.value());
  // Refused rather than repaired with chmod: what was planted while it stood open would
  // stay. Only read and search rights of others are left for chmod to take away.
  auto folder = walk_to_own_folder(folder_of(absolute), Missing::create);
  if (!folder) return folder;
  if (const Descriptor own = reopen_folder(folder->fd.get()); !own.valid() || ::fchmod(own.get(), 0700) != 0) {
    return system_failure(folder->path, errno);
  }
  if (auto locked = lock.take(folder->fd.get(), folder->path / config_lock_path(file).filename()); !locked) {
    return locked.error();
  }
  return folder;
}

// Reads the file `name` in the open folder `folder` (opened with `flags` added); `shown`
// names it in messages. Fails as load_config does.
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
  if (auto trusted = check_own_file(shown, info); !trusted) return trusted.error();
  auto text = read_whole_descriptor(fd.get());
  if (!text) return system_failure(shown, text.error());
  return deserialize_config(*text);
}

}  // namespace

fs::path config_lock_path(const fs::path& file) {
  return folder_of(file) / (file.filename().string() + ".lock");
}

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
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

namespace {

// The code points toml++ 3.3.0's white-space test does not cover (its generated table
// falls through to an "unreachable" branch for them).
bool trips_whitespace_test(char32_t c) {
  if (c < 0xA0 || c > 0xFEFF || c == 0xA0 || c == 0x3000 || c == 0xFEFF) return false;
  const auto block = (static_cast<std::uint64_t>(c) - 0xA0) / 0x3FA;
  return block == 0 || block == 11 || block == 63;
}

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";

void append_escape(std::string& out, char32_t c) {
  out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
}

// Whether `text` holds a code point the library must not see.
bool holds_tripping_code_point(std::string_view text) {
  while (!text.empty()) {
    const Utf8Step step = decode_utf8_step(text);
    if (step.valid && trips_whitespace_test(step.code_point)) return true;
    text.remove_prefix(step.length);
  }
  return false;
}

// The content of a literal string as the content of a basic one, with the same meaning.
void append_as_basic(std::string& out, std::string_view content) {
  while (!content.empty()) {
    const Utf8Step step = decode_utf8_step(content);
    if (step.valid && trips_whitespace_test(step.code_point)) {
      append_escape(out, step.code_point);
    } else if (content.front() == '\\' || content.front() == '"') {
      out += '\\';
      out += content.front();
    } else {
      out.append(content.substr(0, step.length));
    }
    content.remove_prefix(step.length);
  }
}

}  // namespace

std::string guard_toml_text(std::string_view text) {
  enum class State { normal, comment, basic, multi_basic };
  State state = State::normal;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // Copies one code point; one the library must not see is written as `bad` says.
  enum class Bad { replace, escape };
  auto copy_one = [&](Bad bad) {
    const Utf8Step step = decode_utf8_step(text.substr(i));
    if (step.valid && trips_whitespace_test(step.code_point)) {
      if (bad == Bad::replace) {
        out += k_replacement;
      } else {
        append_escape(out, step.code_point);
      }
    } else {
      out.append(text.substr(i, step.length));
    }
    i += step.length;
  };
  auto at = [&](std::string_view what) { return text.substr(i).starts_with(what); };
  // A literal string from its opening quotes on: kept as it is, or, when it holds what the
  // library must not see, written as the basic string of the same value.
  auto literal = [&](std::string_view quotes) {
    const std::size_t start = i + quotes.size();
    std::size_t end = quotes.size() == 1 ? text.find_first_of("'\n", start) : text.find(quotes, start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t close = 0;
    if (end < text.size() && text[end] == '\'') {
      close = quotes.size();
      // Up to two quotes before the closing three belong to a multi-line string.
      while (quotes.size() == 3 && close < 5 && end + close < text.size() && text[end + close] == '\'') ++close;
    }
    const std::string_view content = text.substr(start, end + (close > 3 ? close - 3 : 0) - start);
    if (!holds_tripping_code_point(content)) {
      out.append(text.substr(i, end + close - i));
    } else {
      const std::string_view basic = quotes.size() == 1 ? "\"" : "\"\"\"";
      out += basic;
      append_as_basic(out, content);
      if (close > 0) out += basic;
    }
    i = end + close;
  };

  while (i < text.size()) {
    const char c = text[i];
    switch (state) {
      case State::normal:
        if (at("'''")) {
          literal("'''");
        } else if (c == '\'') {
          literal("'");
        } else if (at("\"\"\"")) {
          out += "\"\"\"";
          i += 3;
          state = State::multi_basic;
        } else {
          if (c == '"') state = State::basic;
          if (c == '#') state = State::comment;
          copy_one(Bad::replace);
        }
        continue;
      case State::comment:
        if (c == '\n') state = State::normal;
        copy_one(Bad::replace);
        continue;
      case State::basic:
      case State::multi_basic:
        if (state == State::multi_basic && at("\"\"\"")) {
          std::size_t run = 0;
          while (i + run < text.size() && text[i + run] == '"' && run < 5) ++run;
          out.append(text.substr(i, run));
          i += run;
          state = State::normal;
          continue;
        }
        if (c == '\\' && i + 1 < text.size()) {
          // The escaped character: one the library must not see makes an invalid escape,
          // which must stay one.
          out += c;
          ++i;
          copy_one(Bad::replace);
          continue;
        }
        if (state == State::basic && (c == '"' || c == '\n')) state = State::normal;
        copy_one(Bad::escape);
        continue;
    }
  }
  return out;
}

Result<Config, ConfigError> deserialize_config(std::string_view text) {
  // The library's own decoding of bad bytes is not to be relied on either.
  if (!is_valid_utf8(text)) return ConfigError{"stream did not contain valid UTF-8"};
  if (text.starts_with(k_bom)) text.remove_prefix(k_bom.size());
  const std::string guarded = guard_toml_text(text);
  text = guarded;
#if TOML_EXCEPTIONS
  try {
    const toml::table table = toml::parse(text);
    return read_table(table);
  } catch (const toml::parse_error& error) {
    const auto& where = error.source().begin;
    return parse_error_at(where.line, where.column, redact_reason(error.description()));
  }
#else
  const toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const auto& where = parsed.error().source().begin;
    return parse_error_at(where.line, where.column, redact_reason(parsed.error().description()));
  }
  return read_table(parsed.table());
#endif
}

Result<Config, ConfigError> load_config(const fs::path& file) {
  // A folder out of reach (missing, not a folder, or not searchable) holds no file of ours.
  const Descriptor folder(::open(folder_of(file).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return Config{};
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return system_failure(folder_of(file), errno);
  if (auto own = check_own_folder(folder_of(file), info); !own) return own.error();
  return read_config_at(folder.get(), file.filename().string(), 0, file);
}

Result<Config, ConfigError> load_config() {
  auto file = config_path();
  if (!file) return file.error();
  return load_config(*file);
}

Result<std::string, ConfigError> serialize_config(const Config& config) {
  const std::pair<std::string_view, const std::optional<std::string>*> fields[] = {
      {"url", &config.url},
      {"token", &config.token},
      {"api_key", &config.api_key},
      {"default_website_id", &config.default_website_id},
  };
  std::string text;
  for (const auto& [key, field] : fields) {
    if (!field->has_value()) continue;
    if (!is_valid_utf8(**field)) {
      return ConfigError{fmt::format("cannot write `{}`: the value is not valid UTF-8", key)};
    }
    text += key;
    text += " = \"";
    append_escaped(text, **field);
    text += "\"\n";
  }
  return text;
}

Result<void, ConfigError> save_config(const Config& config, const fs::path& file) {
  FileLock lock;
  const auto folder = prepare_and_lock(file, lock);
  if (!folder) return folder.error();
  auto text = serialize_config(config);
  if (!text) return text.error();
  const auto at = save_destination(*folder, file.filename().string());
  if (!at) return at.error();
  return replace_file(*at, *text);
}

Result<Config, ConfigError> update_config(const fs::path& file, const ConfigEdit& edit) {
  FileLock lock;
  const auto folder = prepare_and_lock(file, lock);
  if (!folder) return folder.error();
  const auto at = save_destination(*folder, file.filename().string());
  if (!at) return at.error();
  // Read where the save writes, through the folder just checked, never the name again.
  auto current = read_config_at(at->folder.get(), at->name, O_NOFOLLOW, file);
  if (!current) return current.error();
  Config config = std::move(*current);
  edit(config);
  auto text = serialize_config(config);
  if (!text) return text.error();
  if (auto written = replace_file(*at, *text); !written) return written.error();
  return config;
}

Result<void, ConfigError> save_config(const Config& config) {
  auto file = config_path();
  if (!file) return file.error();
  return save_config(config, *file);
}

}  // namespace vaxtel::cli

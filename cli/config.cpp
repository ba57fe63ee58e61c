// Reading and writing the configuration file.
#include "cli/config.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "cli/system_file.hpp"
#include "api/utf8.hpp"

namespace vaxtel::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_file_name = "config.toml";
constexpr std::string_view k_bom = "\xEF\xBB\xBF";

ConfigError from_system(const SystemError& error) { return ConfigError{error.text}; }
ConfigError from_errno(int error) { return from_system(system_error(error)); }

ConfigError not_regular(const fs::path& path) {
  return ConfigError{fmt::format("{} is not a regular file", path.string())};
}

ConfigError not_owned(const fs::path& path) {
  return ConfigError{fmt::format("{} is owned by another user", path.string())};
}

// A file or folder that another account owns, or may write, could hold anything by now:
// its settings (a server that then receives our credentials) are not ours to use, and
// what we write there may not stay ours.
Result<void, ConfigError> check_trusted(const fs::path& path, const struct stat& info) {
  if (info.st_uid != ::geteuid()) return not_owned(path);
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return ConfigError{fmt::format("{} is writable by group or others", path.string())};
  }
  return {};
}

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

// Creates `dir` and its missing parents with mode 0700; folders that exist are left alone.
Result<void, ConfigError> create_folders(const fs::path& dir) {
  fs::path prefix;
  for (const auto& part : dir) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(prefix.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) continue;
      return from_errno(ENOTDIR);
    }
    return from_errno(error);
  }
  return {};
}

Result<void, ConfigError> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Fills the temporary file and closes it; `fd` is closed whatever happens.
Result<void, ConfigError> fill_and_close(int fd, std::string_view text) {
  Result<void, ConfigError> result = write_all(fd, text);
  if (result.ok() && ::fchmod(fd, 0600) != 0) result = from_errno(errno);
  if (result.ok() && ::fsync(fd) != 0) result = from_errno(errno);
  if (::close(fd) != 0 && result.ok()) result = from_errno(errno);
  return result;
}

// An open file holding an exclusive flock; the kernel drops the lock when the process dies.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (m_fd >= 0) ::close(m_fd);
  }

  // Opens the lock file at `path` (never through a link, never waiting on a FIFO) and
  // locks it, polling, for at most k_lock_wait: a run that holds the lock and never lets
  // go, whoever it is, must not stop every later save for good.
  Result<void, ConfigError> take(const fs::path& path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (m_fd < 0) return errno == ELOOP ? not_regular(path) : from_errno(errno);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) return from_errno(errno);
    if (!S_ISREG(info.st_mode)) return not_regular(path);
    if (info.st_uid != ::geteuid()) return not_owned(path);
    const auto deadline = std::chrono::steady_clock::now() + k_lock_wait;
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return from_errno(errno);
      if (std::chrono::steady_clock::now() >= deadline) {
        return ConfigError{fmt::format("timed out waiting for the lock on {}", path.string())};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

 private:
  int m_fd = -1;
};

// The regular file a save replaces: `file` itself, or the end of the chain of symbolic
// links it starts, so that a linked configuration stays linked.
Result<fs::path, ConfigError> save_target(const fs::path& file) {
  fs::path target = file;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    std::error_code error;
    const fs::path next = fs::read_symlink(target, error);
    if (error) return from_errno(error.value());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return from_errno(ELOOP);
}

// Temporary files that saves killed between writing and renaming left behind, under the
// names that random temporary names used to have.
void remove_stale_temporaries(const fs::path& dir, const std::string& file_name) {
  std::string prefix = ".";
  prefix += file_name;
  prefix += '.';
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
}

// Writes `text` to the file `target` through one fixed temporary name beside it; the
// caller holds the lock, so at most one temporary file exists, and a later save reuses it.
Result<void, ConfigError> replace_file(const fs::path& target, std::string_view text) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Built by appending: g++ 12 warns falsely on "." + string.
  std::string temp_name = ".";
  temp_name += target.filename().string();
  temp_name += ".tmp";
  const fs::path temp = dir / temp_name;
  // Whatever holds the name now (a killed save's file, or a FIFO or a link to another's
  // file that someone planted) is removed, and the file is made anew, ours alone.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return from_errno(errno);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return from_errno(errno);

  auto filled = fill_and_close(fd, text);
  if (filled.ok() && ::rename(temp.c_str(), target.c_str()) != 0) filled = from_errno(errno);
  if (!filled) {
    ::unlink(temp.c_str());
    return filled.error();
  }
  remove_stale_temporaries(dir, target.filename().string());

  // The new file is in place; syncing the folder only makes the rename durable sooner, so
  // a failure here is not worth failing the command for.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

// Makes the file's folder, refuses it when another account could have written into it,
// makes it owner-only (closing it to readers too) and takes the lock beside the file.
Result<void, ConfigError> prepare_and_lock(const fs::path& file, FileLock& lock) {
  const fs::path dir = folder_of(file);
  if (auto made = create_folders(dir); !made) return made.error();
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) return from_errno(errno);
  // Refused rather than repaired with chmod: what was planted while it stood open would
  // stay. Only read and search rights of others are left for chmod to take away.
  if (auto trusted = check_trusted(dir, info); !trusted) return trusted.error();
  if (::chmod(dir.c_str(), 0700) != 0) return from_errno(errno);
  return lock.take(config_lock_path(file));
}

// Writes `config` to `file`; the caller holds the lock.
Result<void, ConfigError> write_locked(const Config& config, const fs::path& file) {
  auto text = serialize_config(config);
  if (!text) return text.error();
  auto target = save_target(file);
  if (!target) return target.error();
  return replace_file(*target, *text);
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
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
    return std::string(found->pw_dir);
  }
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
  struct stat folder {};
  if (::stat(folder_of(file).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return Config{};
  if (auto trusted = check_trusted(folder_of(file), folder); !trusted) return trusted.error();
  // Without waiting: a FIFO in the file's place is opened at once and then refused.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return Config{};
    return from_errno(error);
  }
  // What is checked is what is read: the open file, not the name a second time.
  auto text = [&]() -> Result<std::string, ConfigError> {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return from_errno(errno);
    if (S_ISDIR(info.st_mode)) return from_errno(EISDIR);
    if (!S_ISREG(info.st_mode)) return not_regular(file);
    if (auto trusted = check_trusted(file, info); !trusted) return trusted.error();
    auto read = read_whole_descriptor(fd);
    if (!read) return from_system(read.error());
    return std::move(*read);
  }();
  ::close(fd);
  if (!text) return text.error();
  return deserialize_config(*text);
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
  if (auto locked = prepare_and_lock(file, lock); !locked) return locked.error();
  return write_locked(config, file);
}

Result<Config, ConfigError> update_config(const fs::path& file, const ConfigEdit& edit) {
  FileLock lock;
  if (auto locked = prepare_and_lock(file, lock); !locked) return locked.error();
  auto current = load_config(file);
  if (!current) return current.error();
  Config config = std::move(*current);
  edit(config);
  if (auto written = write_locked(config, file); !written) return written.error();
  return config;
}

Result<void, ConfigError> save_config(const Config& config) {
  auto file = config_path();
  if (!file) return file.error();
  return save_config(config, *file);
}

}  // namespace vaxtel::cli

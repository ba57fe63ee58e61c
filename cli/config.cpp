// Reading and writing the configuration file.
#include "cli/config.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

fs::path config_dir(const EnvLookup& env) {
  fs::path base;
  const auto xdg = env("XDG_CONFIG_HOME");
  const auto home = env("HOME");
  if (xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
    base = *xdg;
  } else if (home && !home->empty()) {
    base = fs::path(*home) / ".config";
  } else {
    base = ".";
  }
  return base / "vaxtel";
}

fs::path config_path(const EnvLookup& env) { return config_dir(env) / k_file_name; }

Result<Config, ConfigError> deserialize_config(std::string_view text) {
  if (text.starts_with(k_bom)) text.remove_prefix(k_bom.size());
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
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return Config{};
  auto text = read_whole_file(file.string());
  if (!text) return from_system(text.error());
  if (!is_valid_utf8(*text)) return ConfigError{"stream did not contain valid UTF-8"};
  return deserialize_config(*text);
}

Result<Config, ConfigError> load_config() { return load_config(config_path()); }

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
  auto text = serialize_config(config);
  if (!text) return text.error();

  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (auto made = create_folders(dir); !made) return made.error();

  std::string temp_name = file.filename().string();
  temp_name.insert(0, 1, '.');
  temp_name += ".XXXXXX";
  std::string temp = (dir / temp_name).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return from_errno(errno);

  auto filled = fill_and_close(fd, *text);
  if (filled.ok() && ::rename(temp.c_str(), file.c_str()) != 0) filled = from_errno(errno);
  if (!filled) {
    ::unlink(temp.c_str());
    return filled.error();
  }

  // The new file is in place; syncing the folder only makes the rename durable sooner, so
  // a failure here is not worth failing the command for.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

Result<void, ConfigError> save_config(const Config& config) { return save_config(config, config_path()); }

}  // namespace vaxtel::cli

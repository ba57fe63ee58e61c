// The configuration's text: the guard that keeps from the TOML library what it mishandles,
// reading the document with it, and the document a save writes.
#include "cli/config.hpp"

#include <cstdint>
#include <utility>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "api/utf8.hpp"

namespace vaxtel::cli {

namespace {

constexpr std::string_view k_bom = "\xEF\xBB\xBF";

ConfigError parse_error_at(std::uint32_t line, std::uint32_t column, std::string_view reason) {
  return ConfigError{fmt::format("TOML parse error at line {}, column {}\n{}", line, column, reason)};
}

// Syntax tokens toml++ quotes in its own fixed texts ("expected ']'"); any other quoted
// part comes from the document.
bool is_fixed_token(std::string_view quoted) {
  static constexpr std::string_view k_tokens[] = {":",  "]",  "]]",  "[",   "[[",  "}",   "{",   "-",
                                                  ".",  "=",  "T",   "t",   "x",   "X",   "0",   "0x",
                                                  "0o", "0b", "\\n", "\\r", "\\v", "\\f", "\\e", "\\x"};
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

// The code points toml++ 3.3.0's white-space test does not cover (its generated table
// falls through to an "unreachable" branch for them).
bool trips_whitespace_test(char32_t c) {
  if (c < 0xA0 || c > 0xFEFF || c == 0xA0 || c == 0x3000 || c == 0xFEFF) return false;
  const auto block = (static_cast<std::uint64_t>(c) - 0xA0) / 0x3FA;
  return block == 0 || block == 11 || block == 63;
}

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";

void append_escape(std::string& out, char32_t c) { out += fmt::format("\\u{:04X}", static_cast<unsigned>(c)); }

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

}  // namespace vaxtel::cli

// The text-kept answer: whole-answer check, top-level lookups and element walks.
#include "api/json_document.hpp"

#include <utility>

#include "api/json_reader.hpp"
#include "api/json_writer.hpp"
#include "api/utf8.hpp"

namespace vaxtel::api {

namespace {

// These four characters are the only whitespace that JSON allows between tokens.
bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The checked text went wrong on a second reading: the reader disagrees with itself.
[[noreturn]] void reread_failed() { result_misuse("a checked JSON document did not read again"); }

// Calls `each(name, value)` for every member of the object at the cursor of `reader`, which
// reads `text`, a checked text: the decoded name (valid during the call) and the value's
// text.
template <class Each>
void walk_members(JsonReader& reader, std::string_view text, Each&& each) {
  char open = 0;
  // The cursor must sit on the object's '{'. The text was checked once, so any step that fails
  // here can only mean the reader disagrees with itself.
  if (!reader.peek(open) || !reader.enter()) reread_failed();
  bool first = true;
  bool has = false;
  std::string_view key;
  for (;;) {
    // `first` tells next_key whether a comma must come before the key; `has` turns false at the
    // closing brace.
    if (!reader.next_key(first, has, key)) reread_failed();
    if (!has) break;
    char next = 0;
    if (!reader.expect_colon() || !reader.peek(next)) reread_failed();
    const std::size_t begin = reader.offset();
    // Passing over a value never touches the decoded name.
    if (!reader.skip_checked()) reread_failed();
    // The slice runs from the value's first character to the reader's offset after it was skipped,
    // so it holds exactly that value's text.
    each(key, text.substr(begin, reader.offset() - begin));
  }
  reader.leave();
}

}  // namespace

// When the text is empty or all blank, m_first keeps its default.
JsonDocument::JsonDocument(std::string text, Checked) : m_text(std::move(text)) {
  for (const char c : m_text) {
    if (!is_blank(c)) {
      m_first = c;
      break;
    }
  }
}

// The whole body is checked once here, and every later reread depends on that check.
Result<JsonDocument, JsonError> JsonDocument::from_body(std::string body) {
  if (auto checked = check_json(body); !checked) return std::move(checked).error();
  return JsonDocument(std::move(body), Checked{});
}

// The whole text is parsed again on each call, and nothing is kept.
nlohmann::json JsonDocument::value() const {
  auto value = parse_json(m_text);
  if (!value) reread_failed();
  return std::move(*value);
}

// The list is built on the first call and kept. Members hold offsets into m_text rather than
// views, so they stay right when the document is moved. A document that is not an object keeps an
// empty list.
const std::vector<JsonDocument::Member>& JsonDocument::top_members() const {
  if (m_members) return *m_members;
  auto& members = m_members.emplace();
  if (!is_object()) return members;
  JsonReader reader(m_text);
  walk_members(reader, m_text, [&](std::string_view name, std::string_view value) {
    members.push_back({std::string(name), static_cast<std::size_t>(value.data() - m_text.data()), value.size()});
  });
  return members;
}

// A top-level array gives its own text without surrounding blanks. An object gives its first
// "data" member, but only when that value is an array: {"data":[1,2]} gives "[1,2]", and
// {"data":null} gives nullopt.
std::optional<JsonArrayText> JsonDocument::rows() const {
  if (is_array()) {
    std::string_view text = m_text;
    while (is_blank(text.front())) text.remove_prefix(1);
    while (is_blank(text.back())) text.remove_suffix(1);
    return JsonArrayText{text};
  }
  for (const auto& member : top_members()) {
    if (member.name == "data") {
      const std::string_view value = value_of(member);
      if (value.front() != '[') return std::nullopt;
      return JsonArrayText{value};
    }
  }
  return std::nullopt;
}

// The first member with that name wins, and its value is parsed on every call.
std::optional<nlohmann::json> JsonDocument::member(std::string_view name) const {
  for (const auto& member : top_members()) {
    if (member.name == name) {
      auto value = parse_json(value_of(member));
      if (!value) reread_failed();
      return std::move(*value);
    }
  }
  return std::nullopt;
}

void JsonDocument::write_pretty(const nlohmann::detail::output_adapter_t<char>& out) const {
  write_pretty_json(m_text, out);
}

std::optional<std::string_view> JsonElement::member(std::string_view name) const {
  for (const auto& member : m_members) {
    if (member.name == name) return member.value;
  }
  return std::nullopt;
}

nlohmann::json JsonElement::value() const {
  auto value = parse_json(m_text);
  if (!value) reread_failed();
  return std::move(*value);
}

// One element is reused for each item, so its views and member list are good only during the call
// to `each`.
void for_each_element(JsonArrayText array, const std::function<void(const JsonElement&)>& each) {
  JsonReader reader(array.text);
  if (!reader.begin_array()) reread_failed();
  const char* const base = array.text.data();
  const auto in_text = [&](std::string_view view) {
    return view.data() >= base && view.data() < base + array.text.size();
  };
  JsonElement element;
  for (;;) {
    auto more = reader.has_next();
    if (!more) reread_failed();
    if (!*more) return;
    char next = 0;
    if (!reader.peek(next)) reread_failed();
    const std::size_t begin = reader.offset();
    element.m_object = next == '{';
    element.m_members.clear();
    if (element.m_object) {
      walk_members(reader, array.text, [&](std::string_view name, std::string_view value) {
        auto& member = element.m_members.emplace_back();
        // A name inside the array text has no escapes and is kept as a view. A name decoded
        // elsewhere is copied, because its buffer may be reused by the next read.
        if (in_text(name) || name.empty()) {
          member.name = name;
        } else {
          member.decoded_name.assign(name);
          member.decoded = true;
        }
        member.value = value;
      });
      // Names kept in the members point into them only once the list stops growing.
      for (auto& member : element.m_members) {
        if (member.decoded) member.name = member.decoded_name;
      }
    } else if (!reader.skip_checked()) {
      reread_failed();
    }
    // The element's text covers the whole value, whether it is an object or not.
    element.m_text = array.text.substr(begin, reader.offset() - begin);
    each(element);
  }
}

// Non-strings give nullopt. "abc" in quotes comes back as a view of abc, while a string with an
// escape, such as "a\n", is decoded through read_text.
std::optional<JsonText> string_value(std::string_view value) {
  if (value.empty() || value.front() != '"') return std::nullopt;
  // Printable ASCII without escapes is its own text (a checked text has no controls).
  const std::string_view inside = value.substr(1, value.size() - 2);
  if (is_printable_ascii(inside) && inside.find('\\') == std::string_view::npos) {
    return JsonText{inside, std::nullopt};
  }
  JsonReader reader(value);
  JsonText text;
  if (!reader.read_text(text)) reread_failed();
  return text;
}

}  // namespace vaxtel::api

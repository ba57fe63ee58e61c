#pragma once
// An untyped answer kept as its text: checked whole when it arrives, then printed or
// walked without building its value, so that a list of many rows costs little memory.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/json_error.hpp"
#include "api/json_reader.hpp"
#include "api/result.hpp"

namespace vaxtel::api {

// The text of a JSON array inside a checked document.
struct JsonArrayText {
  std::string_view text;
};

class JsonDocument {
 public:
  // Takes over `body` when it reads as one JSON value as parse_json reads it; fails with
  // parse_json's error otherwise.
  static Result<JsonDocument, JsonError> from_body(std::string body);

  const std::string& text() const { return m_text; }
  // The whole untyped value, as parse_json gives it.
  nlohmann::json value() const;
  bool is_object() const { return m_first == '{'; }
  bool is_array() const { return m_first == '['; }

  // The rows of a list answer: the text of the whole answer when it is an array, else of
  // its "data" member when that is an array; nullopt for anything else.
  std::optional<JsonArrayText> rows() const;
  // Member `name` of an object answer; nullopt when absent or when the answer is not an object.
  std::optional<nlohmann::json> member(std::string_view name) const;

  // The value as to_pretty writes it, to `out`, without building it.
  void write_pretty(const nlohmann::detail::output_adapter_t<char>& out) const;

 private:
  struct Checked {};
  JsonDocument(std::string text, Checked);
  // The top-level members of an object answer: name and where the value lies in the text
  // (offsets, so that a moved document keeps them). Found on first use, so that finding
  // the rows and the count reads the answer once.
  struct Member {
    std::string name;
    std::size_t begin = 0;
    std::size_t size = 0;
  };
  std::string_view value_of(const Member& member) const {
    return std::string_view(m_text).substr(member.begin, member.size);
  }
  const std::vector<Member>& top_members() const;

  std::string m_text;
  char m_first = 0;
  mutable std::optional<std::vector<Member>> m_members;
};

// One element of a checked array, read where it lies: an object's members are found by
// name without building the element's value.
class JsonElement {
 public:
  bool is_object() const { return m_object; }
  // The text of member `name`'s value; nullopt when the element is not an object or has no
  // such member.
  std::optional<std::string_view> member(std::string_view name) const;
  // The whole element as an untyped value.
  nlohmann::json value() const;

 private:
  friend void for_each_element(JsonArrayText, const std::function<void(const JsonElement&)>&);
  struct Member {
    std::string_view name;
    std::string decoded_name;
    bool decoded = false;
    std::string_view value;
  };
  std::string_view m_text;
  bool m_object = false;
  std::vector<Member> m_members;
};

// Calls `each` with every element of `array`, a JSON array's text from a checked document
// (see JsonDocument::rows), in order, one at a time; only one is held.
void for_each_element(JsonArrayText array, const std::function<void(const JsonElement&)>& each);

// A JSON string's text from a checked document, decoded (see JsonText: nothing is copied
// when it has no escapes); nullopt when `value` is not a string.
std::optional<JsonText> string_value(std::string_view value);

}  // namespace vaxtel::api

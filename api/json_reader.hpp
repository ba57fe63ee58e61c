#pragma once
// The one JSON reader of the program: a strict streaming pull reader that reports
// positions, the schema machinery that reads typed records with it, and the small
// writing helpers around nlohmann-json.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/json_error.hpp"
#include "api/result.hpp"

namespace vaxtel::api {

// Whether the writers show an absent optional member as null or leave it out.
enum class AbsentMembers { null, omit };

// A JSON string read where it lies (JsonReader::read_text): without escapes (and with
// valid UTF-8) it is the reader's own input, and nothing is copied; otherwise it is its
// decoded copy. Valid only as long as the input it was read from.
struct JsonText {
  std::string_view in_place;
  std::optional<std::string> decoded;

  std::string_view view() const { return decoded ? std::string_view(*decoded) : in_place; }
};

// A strict (RFC 8259) pull reader over one text. It keeps a pointer into `text`, which
// must outlive it. Nesting is limited to 127 levels of arrays and objects.
//
// Typical streaming use, one element at a time:
//   JsonReader reader(text);
//   if (auto r = reader.begin_array(); !r) ...;
//   while (true) {
//     auto more = reader.has_next();   if (!more) ...; if (!*more) break;
//     auto item = reader.read<SendPayload>();   if (!item) ...;
//   }
//   if (auto r = reader.finish(); !r) ...;
// After any failure the reader is spent: report the error and drop it.
class JsonReader {
 public:
  static constexpr int k_max_depth = 127;

  explicit JsonReader(std::string_view text) noexcept;

  // Opens a top-level array. Fails with "invalid type: {}, expected a sequence" when the
  // next value is not an array, or with a syntax error.
  Result<void, JsonError> begin_array();
  // After `begin_array` or an element: true when another element follows, false once the
  // closing bracket has been read. Fails on a syntax error.
  Result<bool, JsonError> has_next();
  // Reads one value of type `T` (a record with a schema, a list, a text, an integer,
  // a boolean or an untyped value) at the current position.
  template <class T>
  Result<T, JsonError> read();
  // Checks that only white space remains. Fails with "trailing characters".
  Result<void, JsonError> finish();

  // ---- Building blocks for element readers. Each returns false after recording an
  // ---- error; `take_error` then gives it with its position.

  // Bytes read so far.
  std::size_t offset() const noexcept { return static_cast<std::size_t>(m_pos - m_begin); }
  // Skips white space and shows the next byte. At the end: "EOF while parsing a value".
  bool peek(char& next);
  // Consumes the `[` or `{` under the cursor, counting the nesting level.
  bool enter();
  void leave() noexcept { ++m_depth_left; }
  // Inside an array: `has` tells whether an element follows; consumes the separator or
  // the closing bracket. `first` is true before the first element and is updated.
  bool next_element(bool& first, bool& has);
  // Inside an object: like `next_element`, and reads the member name into `key` (valid
  // until the next read). The colon is left for `expect_colon`.
  bool next_key(bool& first, bool& has, std::string_view& key);
  bool expect_colon();
  // A JSON string (with its escapes decoded, invalid UTF-8 replaced by U+FFFD) or null.
  bool read_string(std::string& out);
  // The same, read in place when it can be (see JsonText).
  bool read_text(JsonText& out);
  bool read_i64(std::int64_t& out);
  bool read_bool(bool& out);
  // Consumes a literal null when one is next; `was_null` tells.
  bool read_null(bool& was_null);
  // Any JSON value as an untyped value; a name given twice in an object is an error.
  bool read_value(nlohmann::json& out);
  // Checks and passes over any value.
  bool skip_value();
  // Checks any value as read_value does (a name given twice and numbers out of range
  // included) without building it; fails with the same error at the same place.
  bool check_value();

  // Passes over the value at the cursor of a text that has passed `check_value`, faster
  // than `skip_value`: only strings and brackets are looked at, nothing is checked.
  bool skip_checked();

  // Where `write_pretty` writes, and what it reuses from one object to the next.
  struct PrettySink;
  // Writes the value at the cursor, which must have passed `check_value`, as nlohmann
  // writes its untyped value with two spaces a level: members in name order, numbers as
  // parse_json converts them, strings escaped alike. `indent` is the current level's.
  bool write_pretty(PrettySink& sink, unsigned indent);

  // Told of each member a record's schema does not list, just before it is skipped: the
  // schema's name and the member's name (valid during the call only). Without a handler
  // such members are skipped without a word.
  using UnknownMemberHandler = std::function<void(std::string_view record, std::string_view member)>;
  void on_unknown_member(UnknownMemberHandler handler) { m_on_unknown_member = std::move(handler); }
  void unknown_member(std::string_view record, std::string_view member) const {
    if (m_on_unknown_member) m_on_unknown_member(record, member);
  }

  // Errors named by the schema code; each returns false.
  bool invalid_type(std::string_view expected);
  bool invalid_length(std::size_t count, std::string_view expected);
  bool missing_field(std::string_view name);
  bool duplicate_field(std::string_view name);

  JsonError take_error() const;

 private:
  struct Number {
    const char* begin;
    const char* end;
    bool negative;
    bool integral;
  };

  bool fail(const char* at, std::string message);
  bool fail_here(std::string message) { return fail(m_pos, std::move(message)); }
  // Syntax errors name the byte under the cursor, which then counts as read.
  bool fail_at_next(std::string message);
  bool skip_ws_and_peek(char& next) noexcept;
  bool string_body(std::string& scratch, std::string_view& view);
  bool escape(std::string& out);
  bool hex4(std::uint32_t& out);
  bool literal(std::string_view word);
  bool scan_number(Number& out);
  bool number_to_json(const Number& n, nlohmann::json& out);
  bool describe_next(std::string& found);
  bool note_key(std::size_t level, std::size_t count, std::string_view key);
  // skip_value (Check false) and check_value (true): one walk, the checks apart.
  template <bool Check>
  bool pass_value();

  const char* m_begin;
  const char* m_pos;
  const char* m_end;
  int m_depth_left;
  bool m_stream_first = true;
  bool m_failed = false;
  std::size_t m_error_offset = 0;
  std::string m_message;
  std::string m_scratch;
  UnknownMemberHandler m_on_unknown_member;
  // The names met so far in each open object of check_value, by nesting level.
  std::vector<std::vector<std::string>> m_key_sets;
  std::vector<std::unordered_set<std::string>> m_large_key_sets;
};

// ---------------------------------------------------------------------------
// Schemas: a record is described once, by a specialisation
//
//   template <> struct RecordSchema<User> {
//     static constexpr std::string_view name = "User";
//     static constexpr auto members = std::make_tuple(
//         required_member("id", &User::id), optional_member("createdAt", &User::created_at));
//   };
//
// and the generic code reads it (as an object or as an array of all its members in
// declaration order) and writes it (members in declaration order).

enum class Presence {
  required,   // absent from an object: "missing field"
  optional,   // member is a std::optional; absent or null gives nullopt
  defaulted,  // may be left out of an object or off the end of an array
};

template <class T>
struct ValueIo;  // read(JsonReader&, T&) and write(const T&, AbsentMembers) per value type

template <class Record, class Member, class Io = ValueIo<Member>>
struct MemberDef {
  using record_type = Record;
  using member_type = Member;
  using io = Io;
  std::string_view name;
  Member Record::*member;
  Presence presence;
  Member (*make_default)() = nullptr;
};

template <class Record, class Member>
constexpr MemberDef<Record, Member> required_member(std::string_view name, Member Record::*member) {
  return {name, member, Presence::required, nullptr};
}
template <class Record, class Member>
constexpr MemberDef<Record, std::optional<Member>> optional_member(
    std::string_view name, std::optional<Member> Record::*member) {
  return {name, member, Presence::optional, nullptr};
}
template <class Record, class Member>
constexpr MemberDef<Record, Member> defaulted_member(std::string_view name, Member Record::*member,
                                                     Member (*make_default)()) {
  return {name, member, Presence::defaulted, make_default};
}

template <class T>
struct RecordSchema;

template <class T>
concept HasSchema = requires {
  { RecordSchema<T>::name } -> std::convertible_to<std::string_view>;
  RecordSchema<T>::members;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
std::string record_type_text() {
  return "struct " + std::string(RecordSchema<T>::name);
}

template <class T>
std::string record_length_text() {
  constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(RecordSchema<T>::members)>>;
  return record_type_text<T>() + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

template <class T, std::size_t... I>
bool read_record_object(JsonReader& reader, T& out, std::index_sequence<I...>) {
  constexpr const auto& members = RecordSchema<T>::members;
  static_assert(sizeof...(I) <= 32, "the seen-set is one 32-bit word");
  if (!reader.enter()) return false;
  std::uint32_t seen = 0;
  bool first = true;
  bool has = false;
  std::string_view key;
  for (;;) {
    if (!reader.next_key(first, has, key)) return false;
    if (!has) break;
    bool matched = false;
    bool ok = true;
    (
        [&] {
          const auto& def = std::get<I>(members);
          if (matched || key != def.name) return;
          matched = true;
          if (seen & (std::uint32_t{1} << I)) {
            ok = reader.duplicate_field(def.name);
            return;
          }
          seen |= std::uint32_t{1} << I;
          using Io = typename std::remove_cvref_t<decltype(def)>::io;
          ok = reader.expect_colon() && Io::read(reader, out.*(def.member));
        }(),
        ...);
    if (!matched) {
      reader.unknown_member(RecordSchema<T>::name, key);
      ok = reader.expect_colon() && reader.skip_value();
    }
    if (!ok) return false;
  }
  reader.leave();
  // Required members are looked for in declaration order, so the first one missing is named.
  bool ok = true;
  (
      [&] {
        const auto& def = std::get<I>(members);
        if (!ok || (seen & (std::uint32_t{1} << I))) return;
        if (def.presence == Presence::required) {
          ok = reader.missing_field(def.name);
        } else if (def.presence == Presence::defaulted) {
          out.*(def.member) = def.make_default();
        }
      }(),
      ...);
  return ok;
}

template <class T, std::size_t... I>
bool read_record_array(JsonReader& reader, T& out, std::index_sequence<I...>) {
  constexpr const auto& members = RecordSchema<T>::members;
  if (!reader.enter()) return false;
  bool first = true;
  bool open = true;
  bool ok = true;
  (
      [&] {
        const auto& def = std::get<I>(members);
        if (!ok) return;
        if (open) {
          bool has = false;
          if (!reader.next_element(first, has)) {
            ok = false;
            return;
          }
          if (has) {
            using Io = typename std::remove_cvref_t<decltype(def)>::io;
            ok = Io::read(reader, out.*(def.member));
            return;
          }
          open = false;
        }
        if (def.presence == Presence::defaulted) {
          out.*(def.member) = def.make_default();
        } else {
          // The count is the member's place: defaulted members before it count as given.
          ok = reader.invalid_length(I, record_length_text<T>());
        }
      }(),
      ...);
  if (!ok) return false;
  if (open) {
    bool has = false;
    if (!reader.next_element(first, has)) return false;
    if (has) {
      std::size_t count = sizeof...(I);
      while (has) {
        if (!reader.skip_value()) return false;
        ++count;
        if (!reader.next_element(first, has)) return false;
      }
      return reader.invalid_length(count, record_length_text<T>());
    }
  }
  reader.leave();
  return true;
}

template <class T>
bool read_record(JsonReader& reader, T& out) {
  constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(RecordSchema<T>::members)>>;
  char next = 0;
  if (!reader.peek(next)) return false;
  if (next == '{') return read_record_object(reader, out, std::make_index_sequence<n>{});
  if (next == '[') return read_record_array(reader, out, std::make_index_sequence<n>{});
  return reader.invalid_type(record_type_text<T>());
}

template <class T>
nlohmann::ordered_json write_record(const T& record, AbsentMembers absent) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  std::apply(
      [&](const auto&... def) {
        (
            [&] {
              using Def = std::remove_cvref_t<decltype(def)>;
              using Member = typename Def::member_type;
              const Member& value = record.*(def.member);
              if constexpr (IsOptional<Member>::value) {
                if (!value.has_value() && absent == AbsentMembers::omit) return;
              }
              out[std::string(def.name)] = Def::io::write(value, absent);
            }(),
            ...);
      },
      RecordSchema<T>::members);
  return out;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Element readers and writers by value type.

template <>
struct ValueIo<std::string> {
  static bool read(JsonReader& reader, std::string& out) { return reader.read_string(out); }
  static nlohmann::ordered_json write(const std::string& value, AbsentMembers) { return value; }
};

template <>
struct ValueIo<JsonText> {
  static bool read(JsonReader& reader, JsonText& out) { return reader.read_text(out); }
  static nlohmann::ordered_json write(const JsonText& value, AbsentMembers) { return value.view(); }
};

template <>
struct ValueIo<std::int64_t> {
  static bool read(JsonReader& reader, std::int64_t& out) { return reader.read_i64(out); }
  static nlohmann::ordered_json write(std::int64_t value, AbsentMembers) { return value; }
};

template <>
struct ValueIo<bool> {
  static bool read(JsonReader& reader, bool& out) { return reader.read_bool(out); }
  static nlohmann::ordered_json write(bool value, AbsentMembers) { return value; }
};

template <>
struct ValueIo<nlohmann::json> {
  static bool read(JsonReader& reader, nlohmann::json& out) { return reader.read_value(out); }
  // Keeps the untyped value's sorted member order.
  static nlohmann::ordered_json write(const nlohmann::json& value, AbsentMembers) {
    return nlohmann::ordered_json(value);
  }
};

// Null (or, inside a record, absence) gives nullopt.
template <class T>
struct ValueIo<std::optional<T>> {
  static bool read(JsonReader& reader, std::optional<T>& out) {
    bool was_null = false;
    if (!reader.read_null(was_null)) return false;
    if (was_null) {
      out.reset();
      return true;
    }
    out.emplace();
    return ValueIo<T>::read(reader, *out);
  }
  static nlohmann::ordered_json write(const std::optional<T>& value, AbsentMembers absent) {
    if (!value) return nullptr;
    return ValueIo<T>::write(*value, absent);
  }
};

template <class T>
struct ValueIo<std::vector<T>> {
  static bool read(JsonReader& reader, std::vector<T>& out) {
    char next = 0;
    if (!reader.peek(next)) return false;
    if (next != '[') return reader.invalid_type("a sequence");
    if (!reader.enter()) return false;
    out.clear();
    bool first = true;
    bool has = false;
    for (;;) {
      if (!reader.next_element(first, has)) return false;
      if (!has) break;
      out.emplace_back();
      if (!ValueIo<T>::read(reader, out.back())) return false;
    }
    reader.leave();
    return true;
  }
  static nlohmann::ordered_json write(const std::vector<T>& value, AbsentMembers absent) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& element : value) out.push_back(ValueIo<T>::write(element, absent));
    return out;
  }
};

template <HasSchema T>
struct ValueIo<T> {
  static bool read(JsonReader& reader, T& out) { return detail::read_record(reader, out); }
  static nlohmann::ordered_json write(const T& value, AbsentMembers absent) {
    return detail::write_record(value, absent);
  }
};

template <class T>
Result<T, JsonError> JsonReader::read() {
  T value{};
  if (!ValueIo<T>::read(*this, value)) return take_error();
  return value;
}

// ---------------------------------------------------------------------------
// Entry points.

// Reads the whole `text` as one JSON value of type `T` (a record with a schema, a list
// of them, or any type with a ValueIo); white space may surround it. Fails with the
// reader's error: a syntax error, "missing field `x`", "duplicate field `x`",
// "invalid type: ..., expected ...", "invalid value: ..., expected ...",
// "invalid length N, expected struct X with N elements" or "trailing characters".
// An empty text fails with "EOF while parsing a value".
template <class T>
Result<T, JsonError> decode(std::string_view text) {
  JsonReader reader(text);
  T value{};
  if (!ValueIo<T>::read(reader, value)) return reader.take_error();
  if (auto end = reader.finish(); !end) return std::move(end).error();
  return value;
}

// Reads the whole `text` as one untyped JSON value; white space may surround it.
// Integers become int64 (negative) or uint64, other numbers double. Fails as `decode`,
// also when an object names a member twice.
Result<nlohmann::json, JsonError> parse_json(std::string_view text);

// Checks `text` as parse_json reads it, without building the value: it fails with the same
// error at the same place.
Result<void, JsonError> check_json(std::string_view text);

// Writes `text`, which must have passed check_json, to `out` byte for byte as to_pretty
// writes the value parse_json makes of it, without building that value. A text that does
// not read is a broken invariant that stops the program.
void write_pretty_json(std::string_view text, const nlohmann::detail::output_adapter_t<char>& out);

// Pretty (two spaces per level) and compact texts of an untyped value, without a final
// line break; invalid UTF-8 in its texts is written as U+FFFD. They cannot fail.
std::string to_pretty(const nlohmann::json& value);
std::string to_compact(const nlohmann::json& value);
std::string to_pretty(const nlohmann::ordered_json& value);
std::string to_compact(const nlohmann::ordered_json& value);

// A typed value as an ordered value: record members in declaration order.
template <class T>
nlohmann::ordered_json to_ordered_value(const T& value, AbsentMembers absent = AbsentMembers::null) {
  return ValueIo<T>::write(value, absent);
}

// A typed value as an untyped one: absent optional members as null, and every object's
// members sorted by name, as untyped objects print. It cannot fail.
template <class T>
nlohmann::json to_value(const T& value) {
  return nlohmann::json(to_ordered_value(value, AbsentMembers::null));
}

// Pretty text of a typed value, record members in declaration order, absent optional
// members as null; no final line break. It cannot fail.
template <class T>
std::string record_to_pretty(const T& value) {
  return to_pretty(to_ordered_value(value, AbsentMembers::null));
}

// Compact text of a typed value, absent optional members shown or left out as asked.
template <class T>
std::string record_to_compact(const T& value, AbsentMembers absent) {
  return to_compact(to_ordered_value(value, absent));
}

}  // namespace vaxtel::api

#pragma once
// Typed records over the JSON reader: a record's schema is declared once, and generic
// code reads it (decode, JsonReader::read) and writes it (to_value, record_to_pretty).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/json_error.hpp"
#include "api/json_reader.hpp"
#include "api/json_writer.hpp"
#include "api/result.hpp"

namespace vaxtel::api {

// Whether the writers show an absent optional member as null or leave it out.
enum class AbsentMembers { null, omit };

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
constexpr MemberDef<Record, std::optional<Member>> optional_member(std::string_view name,
                                                                   std::optional<Member> Record::*member) {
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

// Pretty text of a typed value for output, as to_pretty writes it: record members in
// declaration order, absent optional members as null; no final line break. It cannot fail.
template <class T>
std::string record_to_pretty(const T& value) {
  return to_pretty(to_ordered_value(value, AbsentMembers::null));
}

// Compact text of a typed value, as to_compact writes it for a request body, absent optional
// members shown or left out as asked.
template <class T>
std::string record_to_compact(const T& value, AbsentMembers absent) {
  return to_compact(to_ordered_value(value, absent));
}

}  // namespace vaxtel::api

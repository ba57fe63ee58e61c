#pragma once
// The one JSON reader of the program: a strict streaming pull reader that reports
// positions, and the untyped reading and checking built on it. Typed records are read
// with it in json_records.hpp; JSON is written in json_writer.hpp.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/json_error.hpp"
#include "api/result.hpp"

namespace vaxtel::api {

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
  // a boolean or an untyped value) at the current position. Defined with the records,
  // in json_records.hpp.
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
  // The pretty writer (json_writer.cpp) walks a checked text with the reader's own cursor.
  friend void write_pretty_json(std::string_view text, const nlohmann::detail::output_adapter_t<char>& out);
  // Where `write_pretty` writes, and what it reuses from one object to the next.
  struct PrettySink;
  // Writes the value at the cursor, which must have passed `check_value`, as nlohmann
  // writes its untyped value with two spaces a level: members in name order, numbers as
  // parse_json converts them, strings escaped alike. `indent` is the current level's.
  bool write_pretty(PrettySink& sink, unsigned indent);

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

// Reads the whole `text` as one untyped JSON value; white space may surround it.
// Integers become int64 (negative) or uint64, other numbers double. Fails with the
// reader's error: a syntax error ("EOF while parsing a value" for an empty text),
// "recursion limit exceeded", "number out of range", "duplicate field `x`" when an
// object names a member twice, or "trailing characters".
Result<nlohmann::json, JsonError> parse_json(std::string_view text);

// Checks `text` as parse_json reads it, without building the value: it fails with the same
// error at the same place.
Result<void, JsonError> check_json(std::string_view text);

}  // namespace vaxtel::api

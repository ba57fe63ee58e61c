#pragma once
// The program's printing: JSON documents on standard output; headings, field lines, tables,
// pagination, success, error and warning lines on standard error. Each block is rendered to
// a string first (the render_* functions, testable as text) and written with one call; a
// JSON document of print_json, and every table the Output methods print, go out through a
// buffer as they are made, never held whole.
//
// What shows text to a person (render_*, print_*) escapes it, each piece as one line but a
// message's own words (sanitize_for_terminal); outside text enters a message as a value (fill_in).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cli/style.hpp"

namespace vaxtel::api {
class JsonDocument;
struct JsonArrayText;
}  // namespace vaxtel::api

namespace vaxtel::cli {

using TableRow = std::vector<std::string>;

// How a command prints its result: for a person (on standard error) or as JSON (on
// standard output), as --json chooses.
enum class OutputMode { Human, Json };

// Pretty JSON (two-space indent) of `value` and a line feed. Invalid UTF-8 inside strings
// is written as U+FFFD, so the result is always one valid document, and the controls a
// terminal acts on are escaped (see api::escape_controls), as in every JSON text printed.
std::string render_json(const nlohmann::json& value);

// Compact JSON of `value` (no blanks), with the same replacement and escapes as render_json.
std::string compact_json(const nlohmann::json& value);

// `text` bold and underlined as one span, alone on its line (escaped as one line).
std::string render_heading(std::string_view text, const Style& style);

// "  {label}: {value}" with the label bold, each escaped as one line (a line feed in a
// value shows as "\n"). An empty value still gets ": ".
std::string render_field(std::string_view label, std::string_view value, const Style& style);
// The same up to the value: "  {label}: ".
std::string render_label(std::string_view label, const Style& style);

// An aligned table: columns as wide (in bytes) as their widest header or cell, cells filled
// with spaces up to that width (counting characters), joined by two spaces, every line
// indented by two spaces, the header bold and a dimmed rule of "-" under it. No rows gives
// "  (no results)". Cells past the last header don't widen any column.
std::string render_table(const std::vector<std::string>& headers, const std::vector<TableRow>& rows,
                         const Style& style);

// A human rendering of any JSON value: an array of objects as a table keyed by the first
// object's members, another non-empty array as one compact JSON line per element, an object
// as field lines, anything else as pretty JSON.
std::string render_value(const nlohmann::json& value, const Style& style);

// render_json's text escaped keeping its line feeds and tabs: JSON shown to a person.
std::string render_json_block(const nlohmann::json& value);

// One line per value: two spaces and its compact JSON, escaped so that it stays one line.
std::string render_json_lines(const std::vector<nlohmann::json>& values);

// One field line per non-null member of an object, in key order (strings bare, other values
// as compact JSON); empty for a value that is not an object.
std::string render_object_fields(const nlohmann::json& value, const Style& style);

// "  Showing {first}-{last} of {total} (page {page} of {pages})" with "Showing" dimmed.
// Empty when any argument is absent, when `page` or `page_size` is below 1, or when the
// arithmetic would overflow a signed 64-bit integer.
std::string render_pagination(std::optional<std::int64_t> page, std::optional<std::int64_t> page_size,
                              std::optional<std::int64_t> total, const Style& style);

// How a member of an answer is shown: the one rule of every table cell and field line
// that shows a member.
enum class MemberRule {
  text,           // a string as it is; "-" for anything else (a number, null, no member)
  text_if_given,  // the same, but a field line without a string is left out
  any,            // a string as it is; "-" for null or no member; any other value as compact JSON
};

// A member of an answer as a table column or a field line: `label` is the column's header
// or the line's label, `key` the member shown by `rule`. `text`, when set, makes the text
// from the whole object instead (a nested member, a link).
struct Member {
  std::string label = {};
  std::string key = {};
  MemberRule rule = MemberRule::text;
  std::function<std::string(const nlohmann::json& whole)> text = {};
};

// The text of member `key` of `value` by `rule` (a value that is not an object has no
// members); nullopt when a field line is left out. Not escaped.
std::optional<std::string> member_text(const nlohmann::json& value, std::string_view key, MemberRule rule);

// The cell of `column` for the row `row`: its text, or "-" where a field line is left out.
std::string cell_text(const Member& column, const nlohmann::json& row);

// `rows` (each an element of a JSON array) as a table with `columns` (see render_table).
std::string render_rows(const std::vector<Member>& columns, const nlohmann::json& rows, const Style& style);
// The same table from the rows of a checked answer, read one at a time.
std::string render_rows(const std::vector<Member>& columns, api::JsonArrayText rows, const Style& style);

// The field lines of `fields` for `value`, in order (see render_field).
std::string render_fields(const nlohmann::json& value, const std::vector<Member>& fields, const Style& style);

// Where a list answer keeps its rows: a bare array or the "data" array of an object
// (any), only the latter (data), or only the former (array).
enum class ListRows { any, data, array };
// What a person sees of a list answer without rows: the answer as JSON on standard output,
// or its members as field lines (see render_object_fields).
enum class NoRows { json, fields };

// How a list is shown besides its columns; `page` and `page_size`, when given, add the
// pagination line of the answer's "count" under the table.
struct ListForm {
  ListRows rows = ListRows::any;
  NoRows otherwise = NoRows::json;
  std::optional<std::int64_t> page = std::nullopt;
  std::optional<std::int64_t> page_size = std::nullopt;
};

// A link into the server made from member `key` of a row (a share's slug, a replay's id):
// shown as the field line `label`, and in JSON as the member `name`.
struct RowLink {
  std::string label;
  std::string name;
  std::string key;
  std::function<std::string(std::string_view key)> make;

  // `make` of member `key` of `row` by MemberRule::any ("-" when `row` has none).
  std::string of(const nlohmann::json& row) const;
  // The field line "{label}: {of(row)}".
  Member field() const;
};

// A list whose rows are each shown as a block: after `heading`, a blank line and the field
// lines of `fields` for each row, or "  {none}" when there are none. Its rows lie where `rows`
// says; an answer without rows there has none. With --json the rows are an array, in which
// each object whose member `link.key` is a string gets the member `link.name`, the link of it.
struct BlockList {
  std::string heading;
  std::string none;
  std::vector<Member> fields;
  ListRows rows = ListRows::any;
  RowLink link;
};

// The "count" member of a list answer when it is an integer within the signed 64-bit
// range; nullopt otherwise.
std::optional<std::int64_t> total_count(const nlohmann::json& answer);
std::optional<std::int64_t> total_count(const api::JsonDocument& answer);

// The JSON result of a deletion: {"deleted": true, "id": `id`}.
nlohmann::json deletion_result(std::string_view id);
// The JSON result of removing a member from a team: {"deleted": true, "teamId": ...,
// "userId": ...}.
nlohmann::json member_removal_result(std::string_view team_id, std::string_view user_id);

// The program's own `pattern` with each "{}" replaced in order by the next of `values`,
// escaped as one line (sanitize_for_terminal, Keep::Nothing): how the messages of Output
// and Context take outside text. A count of "{}" that differs from the count of values is
// a broken invariant that stops the program.
std::string fill_in(std::string_view pattern, std::initializer_list<std::string_view> values);

// `id` as one path segment of a link shown to the user, encoded as requests encode it; "."
// and ".." have their dots escaped ("%2E", "%2E%2E") and "" stays empty.
std::string link_segment(std::string_view id);

// A link into the server for the user: `base_url` without its user info, then `pattern`
// with each "{}" replaced in order by `link_segment` of the next of `ids`, e.g.
// server_link(base, "/websites/{}/replays/{}", {website_id, replay_id}). A count of "{}"
// that differs from the count of ids is a broken invariant that stops the program.
std::string server_link(std::string_view base_url, std::string_view pattern,
                        std::initializer_list<std::string_view> ids);

// `url` with the password of its user info (as `api::userinfo_to_hide` finds it) shown as
// "****" whatever its length, the user name kept ("http://bob:****@host"); without a
// password, or with an empty one, the user name masked as well ("http://****@host",
// "http://****:****@host"); in a URL that does not parse, all of the user info, up to the
// last "@" ("http://****@host"); any other URL unchanged. For showing stored settings.
std::string mask_url_password(std::string_view url);

// More than 8 characters: the first 4, "..." and the last 4; otherwise "****".
// Characters are Unicode scalar values (an invalid byte sequence counts as one, shown as U+FFFD).
std::string mask_secret(std::string_view secret);

// Where Output writes: standard output or standard error through their C streams, as
// std::cout and std::cerr do (standard error first flushes standard output, as std::cerr,
// tied to std::cout, does), or a std::ostream (a test's). A small handle, copied freely.
// Writing through the C streams makes no C++ stream, whose locale set-up is a large part
// of a short run's start.
class TextOut {
 public:
  TextOut(std::ostream& stream) : m_stream(&stream) {}  // implicit: a test's stream stands in
  static TextOut standard_output();
  static TextOut standard_error();

  TextOut& write(std::string_view text);
  TextOut& operator<<(std::string_view text) { return write(text); }
  TextOut& operator<<(char c) { return write(std::string_view(&c, 1)); }
  TextOut& flush();
  // False once a write or a flush failed; errno then says why.
  bool good() const;
  explicit operator bool() const { return good(); }

  // Whether this writes to standard error.
  bool is_standard_error() const { return m_file == stderr; }
  // The stream this writes to when it is not a standard one, else null.
  std::ostream* stream() const { return m_stream; }

 private:
  TextOut(std::FILE* file, std::FILE* flushed_first) : m_file(file), m_flushed_first(flushed_first) {}

  std::ostream* m_stream = nullptr;
  std::FILE* m_file = nullptr;
  std::FILE* m_flushed_first = nullptr;
};

// The two streams, the style and the mode every command prints through. Write failures
// (a closed pipe, say) are not reported.
class Output {
 public:
  // Standard output, standard error and the process-wide style.
  explicit Output(OutputMode mode = OutputMode::Human);
  Output(TextOut out, TextOut err, Style style, OutputMode mode = OutputMode::Human);

  const Style& style() const { return m_style; }
  OutputMode mode() const { return m_mode; }
  // Whether results go to standard output as JSON (--json).
  bool json() const { return m_mode == OutputMode::Json; }
  TextOut& out() { return m_out; }
  TextOut& err() { return m_err; }

  // Pretty JSON of `value` and a line feed on standard output.
  void print_json(const nlohmann::json& value);
  // The same of a checked answer, written from its text.
  void print_json(const api::JsonDocument& answer);
  // An already rendered JSON document (a typed record's text, from api::record_to_pretty,
  // escaped as render_json escapes) and a line feed on standard output.
  void print_json_text(std::string_view rendered);

  // `message`, the program's own words (line feeds and tabs kept), in red (print_error) or
  // green (print_success) and a line feed on standard error, no prefix. The second forms
  // show `pattern` with `values` put in (see fill_in).
  void print_error(std::string_view message);
  void print_error(std::string_view pattern, std::initializer_list<std::string_view> values);
  void print_success(std::string_view message);
  void print_success(std::string_view pattern, std::initializer_list<std::string_view> values);
  // "warning: ", `pattern` with `values` put in (see fill_in) and a line feed on standard
  // error, uncoloured.
  void print_warning(std::string_view pattern, std::initializer_list<std::string_view> values);

  void print_heading(std::string_view text);
  void print_field(std::string_view label, std::string_view value);
  // The tables of render_table and render_rows, byte for byte, written a row at a time in
  // pieces of about 64 KiB: memory does not grow with the rows or their padding.
  void print_table(const std::vector<std::string>& headers, const std::vector<TableRow>& rows);
  void print_rows(const std::vector<Member>& columns, const nlohmann::json& rows);
  void print_rows(const std::vector<Member>& columns, api::JsonArrayText rows);
  // A list answer after `heading`: its rows, where `form` says they lie, as a table with
  // `columns` and the pagination line `form` asks for; when it has none, what `form` says.
  void print_list(std::string_view heading, const std::vector<Member>& columns, const api::JsonDocument& answer,
                  const ListForm& form = {});
  // `answer` as the list of blocks `list`: with --json its rows as an array on standard
  // output, otherwise the heading and the blocks on standard error.
  void print_blocks(const nlohmann::json& answer, const BlockList& list);
  // render_value's text; a table is written as print_table writes one.
  void print_value(const nlohmann::json& value);
  void print_pagination(std::optional<std::int64_t> page, std::optional<std::int64_t> page_size,
                        std::optional<std::int64_t> total);

  // Writes `text` to standard error unchanged: for blocks built from the render_* functions.
  void print(std::string_view text);

 private:
  TextOut m_out;
  TextOut m_err;
  Style m_style;
  OutputMode m_mode;
};

}  // namespace vaxtel::cli

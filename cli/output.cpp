// Rendering of JSON, headings, field lines, tables and pagination, and the Output seam.
#include "cli/output.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <span>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "api/json_document.hpp"
#include "api/json_reader.hpp"
#include "api/json_writer.hpp"
#include "api/result.hpp"
#include "api/url.hpp"
#include "api/utf8.hpp"

namespace vaxtel::cli {

namespace {

using nlohmann::json;

constexpr std::string_view k_indent = "  ";
// A large table reaches a stream in pieces of about this size, as JSON text does.
constexpr std::size_t k_write_chunk = 64 * 1024;

// nlohmann's writers straight into a TextOut, for writers that hand over large pieces.
class TextOutAdapter final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  explicit TextOutAdapter(TextOut out) : m_out(out) {}
  void write_character(char c) override { m_out << c; }
  void write_characters(const char* text, std::size_t length) override { m_out.write(std::string_view(text, length)); }

 private:
  TextOut m_out;
};

std::string field_text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return compact_json(value);
}

// The characters of text that is valid UTF-8 (as all shown text is): its bytes but the
// continuation bytes.
std::size_t shown_length(std::string_view text) {
  if (is_printable_ascii(text)) return text.size();
  std::size_t chars = 0;
  for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars;
}

// Pads `cell` with spaces until it is `width` characters long.
void append_filled(std::string& line, std::string_view cell, std::size_t width) {
  line += cell;
  const std::size_t chars = shown_length(cell);
  if (chars < width) line.append(width - chars, ' ');
}

// Printable ASCII: what sanitize_for_terminal leaves as it is.
bool is_plain(std::string_view text) { return is_printable_ascii(text); }

// One row's cells as they are shown (escaped for the terminal), kept from row to row so
// that a table read one row at a time reuses the same memory. A cell that needs no
// escaping is shown where it lies.
class RowCells {
 public:
  void clear() {
    m_views.clear();
    m_used = 0;
  }
  // A cell that stays valid while the row is visited.
  void add(std::string_view cell) {
    m_views.push_back(is_plain(cell) ? cell : keep(sanitize_for_terminal(cell, Keep::Nothing)));
  }
  // A cell made for the row.
  void add(std::string&& cell) {
    m_views.push_back(keep(is_plain(cell) ? std::move(cell) : sanitize_for_terminal(cell, Keep::Nothing)));
  }
  std::span<const std::string_view> shown() const { return m_views; }

 private:
  // A deque, so that kept texts never move while the row is built.
  std::string_view keep(std::string&& text) {
    if (m_used == m_texts.size()) m_texts.emplace_back();
    m_texts[m_used] = std::move(text);
    return m_texts[m_used++];
  }

  std::vector<std::string_view> m_views;
  std::deque<std::string> m_texts;
  std::size_t m_used = 0;
};

// A table in two passes over its rows, so that no row needs to be held: `each_row(visit)`
// calls `visit` with every row's shown cells, once for the widths and once for the lines;
// `write` takes the text piece by piece.
template <class EachRow, class Write>
void write_table(const std::vector<std::string>& headers, const EachRow& each_row, const Style& style,
                 const Write& write) {
  // Widths are measured on the text as it will be shown.
  std::vector<std::string> shown_headers;
  shown_headers.reserve(headers.size());
  std::vector<std::size_t> widths;
  widths.reserve(headers.size());
  for (const auto& header : headers) {
    shown_headers.push_back(sanitize_for_terminal(header, Keep::Nothing));
    widths.push_back(shown_headers.back().size());
  }
  std::size_t rows = 0;
  each_row([&](std::span<const std::string_view> row) {
    ++rows;
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  });
  if (rows == 0) {
    write(std::string(k_indent) + "(no results)\n");
    return;
  }

  std::string header_line;
  std::string rule_line;
  for (std::size_t i = 0; i < shown_headers.size(); ++i) {
    if (i > 0) {
      header_line += k_indent;
      rule_line += k_indent;
    }
    append_filled(header_line, shown_headers[i], widths[i]);
    rule_line.append(widths[i], '-');
  }
  write(std::string(k_indent) + style.bold(header_line) + '\n' + std::string(k_indent) + style.dim(rule_line) + '\n');
  std::string line;
  each_row([&](std::span<const std::string_view> row) {
    line.assign(k_indent);
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += k_indent;
      append_filled(line, row[i], i < widths.size() ? widths[i] : row[i].size());
    }
    line += '\n';
    write(std::string_view(line));
  });
}

template <class EachRow>
std::string render_table_text(const std::vector<std::string>& headers, const EachRow& each_row, const Style& style) {
  std::string text;
  write_table(headers, each_row, style, [&](std::string_view piece) { text += piece; });
  return text;
}

// The same table written to `out` as it is made, in pieces of about k_write_chunk bytes:
// only one row is held at a time, so memory does not grow with the rows or their padding.
template <class EachRow>
void stream_table(TextOut out, const std::vector<std::string>& headers, const EachRow& each_row, const Style& style) {
  std::string buffer;
  const auto flush = [&] {
    out.write(buffer);
    buffer.clear();
  };
  write_table(headers, each_row, style, [&](std::string_view piece) {
    buffer += piece;
    if (buffer.size() >= k_write_chunk) flush();
  });
  flush();
  out.flush();
}

// Visits the shown cells of each of `rows`.
auto table_rows(const std::vector<TableRow>& rows) {
  return [&rows](const auto& visit) {
    RowCells cells;
    for (const auto& row : rows) {
      cells.clear();
      for (const auto& cell : row) cells.add(cell);
      visit(cells.shown());
    }
  };
}

// Whether render_value shows `value` as a table: an array whose first element is an object.
bool is_table_value(const json& value) { return value.is_array() && !value.empty() && value.front().is_object(); }

// The headers of such a table: the first object's members.
std::vector<std::string> value_headers(const json& value) {
  std::vector<std::string> headers;
  for (const auto& item : value.front().items()) headers.push_back(item.key());
  return headers;
}

// Visits the shown cells of each object of `value` under `headers`: a string bare, "-" for a
// missing or null member, anything else as compact JSON; elements that are not objects are
// skipped.
auto value_rows(const json& value, const std::vector<std::string>& headers) {
  return [&value, &headers](const auto& visit) {
    RowCells cells;
    for (const auto& element : value) {
      if (!element.is_object()) continue;
      cells.clear();
      for (const auto& header : headers) {
        const auto member = element.find(header);
        if (member == element.end() || member->is_null()) {
          cells.add(std::string_view("-"));
        } else if (member->is_string()) {
          cells.add(std::string_view(member->get_ref<const std::string&>()));
        } else {
          cells.add(compact_json(*member));
        }
      }
      visit(cells.shown());
    }
  };
}

// Whether a list answer, an object or not, may hold its rows where `rows` says.
bool rows_may_lie(ListRows rows, bool answer_is_object) {
  return rows == ListRows::any || (rows == ListRows::data) == answer_is_object;
}

// The rows of a list answer where `rows` says they lie, as JsonDocument::rows finds them;
// null when it has none there.
const json* list_rows(const json& answer, ListRows rows) {
  if (!rows_may_lie(rows, answer.is_object())) return nullptr;
  if (answer.is_array()) return &answer;
  const auto data = answer.find("data");
  return data != answer.end() && data->is_array() ? &*data : nullptr;
}

}  // namespace

std::string render_json(const json& value) { return api::to_pretty(value) + '\n'; }

std::string compact_json(const json& value) {
  std::string text = api::to_compact(value);
  api::escape_controls(text);
  return text;
}

std::string render_heading(std::string_view text, const Style& style) {
  return style.bold_underline(sanitize_for_terminal(text, Keep::Nothing)) + '\n';
}

std::string render_field(std::string_view label, std::string_view value, const Style& style) {
  std::string line = render_label(label, style);
  line += sanitize_for_terminal(value, Keep::Nothing);
  line += '\n';
  return line;
}

std::string render_label(std::string_view label, const Style& style) {
  std::string text(k_indent);
  text += style.bold(sanitize_for_terminal(label, Keep::Nothing));
  text += ": ";
  return text;
}

std::string render_table(const std::vector<std::string>& headers, const std::vector<TableRow>& rows,
                         const Style& style) {
  return render_table_text(headers, table_rows(rows), style);
}

std::string render_value(const json& value, const Style& style) {
  if (is_table_value(value)) {
    const auto headers = value_headers(value);
    return render_table_text(headers, value_rows(value, headers), style);
  }
  if (value.is_array() && !value.empty()) return render_json_lines(value.get_ref<const json::array_t&>());
  if (value.is_object()) return render_object_fields(value, style);
  return render_json_block(value);
}

std::string render_json_block(const json& value) {
  return sanitize_for_terminal(render_json(value), Keep::LineFeedsAndTabs);
}

std::string render_json_lines(const std::vector<json>& values) {
  std::string text;
  for (const auto& value : values) {
    text += k_indent;
    text += sanitize_for_terminal(compact_json(value), Keep::Nothing);
    text += '\n';
  }
  return text;
}

std::string render_object_fields(const json& value, const Style& style) {
  std::string text;
  if (!value.is_object()) return text;
  for (const auto& item : value.items()) {
    if (item.value().is_null()) continue;
    text += render_field(item.key(), field_text(item.value()), style);
  }
  return text;
}

std::string render_pagination(std::optional<std::int64_t> page, std::optional<std::int64_t> page_size,
                              std::optional<std::int64_t> total, const Style& style) {
  if (!page || !page_size || !total) return {};
  if (*page < 1 || *page_size < 1) return {};
  std::int64_t first = 0;
  std::int64_t page_end = 0;
  std::int64_t pages_sum = 0;
  if (__builtin_mul_overflow(*page - 1, *page_size, &first) || __builtin_add_overflow(first, 1, &first) ||
      __builtin_mul_overflow(*page, *page_size, &page_end) ||
      __builtin_add_overflow(*total, *page_size - 1, &pages_sum)) {
    return {};
  }
  const std::int64_t last = std::min(page_end, *total);
  const std::int64_t pages = pages_sum / *page_size;
  return fmt::format("{}{} {}-{} of {} (page {} of {})\n", k_indent, style.dim("Showing"), first, last, *total, *page,
                     pages);
}

std::optional<std::string> member_text(const json& value, std::string_view key, MemberRule rule) {
  const auto member = value.is_object() ? value.find(key) : value.end();
  const bool found = value.is_object() && member != value.end();
  if (found && member->is_string()) return member->get<std::string>();
  if (rule == MemberRule::text_if_given) return std::nullopt;
  if (rule == MemberRule::text || !found || member->is_null()) return "-";
  return compact_json(*member);
}

std::string cell_text(const Member& column, const json& row) {
  if (column.text) return column.text(row);
  return member_text(row, column.key, column.rule).value_or("-");
}

namespace {

std::vector<std::string> column_headers(const std::vector<Member>& columns) {
  std::vector<std::string> headers;
  headers.reserve(columns.size());
  for (const auto& column : columns) headers.push_back(column.label);
  return headers;
}

// The shown cells of one row of a list.
void row_cells(RowCells& cells, const std::vector<Member>& columns, const json& element) {
  cells.clear();
  for (const auto& column : columns) {
    // A string member is shown where it lies, not copied.
    const auto member = element.is_object() && !column.text ? element.find(column.key) : element.end();
    if (member != element.end() && member->is_string()) {
      cells.add(std::string_view(member->get_ref<const std::string&>()));
    } else {
      cells.add(cell_text(column, element));
    }
  }
}

// The same from an element read in place: only a column that makes its cell from the
// whole row builds the row's value.
void row_cells(RowCells& cells, const std::vector<Member>& columns, const api::JsonElement& element) {
  cells.clear();
  std::optional<json> whole;
  for (const auto& column : columns) {
    if (column.text) {
      if (!whole) whole = element.value();
      cells.add(column.text(*whole));
      continue;
    }
    const auto member = element.member(column.key);
    auto text = member ? api::string_value(*member) : std::nullopt;
    if (text && text->decoded) {
      cells.add(std::move(*text->decoded));
    } else if (text) {
      cells.add(text->in_place);
    } else if (column.rule != MemberRule::any || !member || *member == "null") {
      cells.add(std::string_view("-"));
    } else {
      auto value = api::parse_json(*member);
      if (!value) result_misuse("a checked JSON member did not read again");
      cells.add(compact_json(*value));
    }
  }
}

// Visits the shown cells of each element of `rows`, read one at a time.
auto text_rows(const std::vector<Member>& columns, api::JsonArrayText rows) {
  return [&columns, rows](const auto& visit) {
    RowCells cells;
    api::for_each_element(rows, [&](const api::JsonElement& element) {
      row_cells(cells, columns, element);
      visit(cells.shown());
    });
  };
}

// Visits the shown cells of each element of `rows`; a value that is not an array has none.
auto json_rows(const std::vector<Member>& columns, const json& rows) {
  return [&columns, &rows](const auto& visit) {
    if (!rows.is_array()) return;
    RowCells cells;
    for (const auto& element : rows) {
      row_cells(cells, columns, element);
      visit(cells.shown());
    }
  };
}

}  // namespace

std::string render_rows(const std::vector<Member>& columns, const json& rows, const Style& style) {
  return render_table_text(column_headers(columns), json_rows(columns, rows), style);
}

std::string render_rows(const std::vector<Member>& columns, api::JsonArrayText rows, const Style& style) {
  return render_table_text(column_headers(columns), text_rows(columns, rows), style);
}

std::string render_fields(const json& value, const std::vector<Member>& fields, const Style& style) {
  std::string text;
  for (const auto& field : fields) {
    const auto shown = field.text ? field.text(value) : member_text(value, field.key, field.rule);
    if (shown) text += render_field(field.label, *shown, style);
  }
  return text;
}

std::string RowLink::of(const json& row) const { return make(*member_text(row, key, MemberRule::any)); }

Member RowLink::field() const {
  return {.label = label, .text = [link = *this](const json& row) { return link.of(row); }};
}

namespace {

std::optional<std::int64_t> count_of(const json& count) {
  if (count.is_number_unsigned()) {
    const auto value = count.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (count.is_number_integer()) return count.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> total_count(const json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto it = answer.find("count");
  if (it == answer.end()) return std::nullopt;
  return count_of(*it);
}

std::optional<std::int64_t> total_count(const api::JsonDocument& answer) {
  const auto count = answer.member("count");
  if (!count) return std::nullopt;
  return count_of(*count);
}

json deletion_result(std::string_view id) { return {{"deleted", true}, {"id", id}}; }

json member_removal_result(std::string_view team_id, std::string_view user_id) {
  return {{"deleted", true}, {"teamId", team_id}, {"userId", user_id}};
}

namespace {

// `pattern` with each "{}" replaced in order by `shown(value)` of the next of `values`;
// `fewer` and `more` say which way the counts of a caller differ.
template <class Shown>
std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string_view> values,
                              const Shown& shown, const char* fewer, const char* more) {
  std::string text;
  const auto* next = values.begin();
  std::size_t pos = 0;
  for (std::size_t hole; (hole = pattern.find("{}", pos)) != std::string_view::npos; pos = hole + 2) {
    if (next == values.end()) result_misuse(fewer);
    text += pattern.substr(pos, hole - pos);
    text += shown(*next++);
  }
  if (next != values.end()) result_misuse(more);
  text += pattern.substr(pos);
  return text;
}

}  // namespace

std::string fill_in(std::string_view pattern, std::initializer_list<std::string_view> values) {
  return fill_placeholders(
      pattern, values, [](std::string_view value) { return sanitize_for_terminal(value, Keep::Nothing); },
      "fill_in: fewer values than placeholders", "fill_in: more values than placeholders");
}

std::string link_segment(std::string_view id) {
  auto segment = api::path_segment(id);
  if (segment) return std::move(*segment);
  // Bare dots are resolved away by every client, taking the link out of its path. Escaped
  // ones stay a segment for RFC 3986 clients such as curl, though browsers resolve those
  // too. "" has no other form.
  if (id == ".") return "%2E";
  if (id == "..") return "%2E%2E";
  return std::string(id);
}

std::string server_link(std::string_view base_url, std::string_view pattern,
                        std::initializer_list<std::string_view> ids) {
  return api::displayed_url(base_url) + fill_placeholders(pattern, ids, link_segment,
                                                          "server_link: fewer ids than placeholders",
                                                          "server_link: more ids than placeholders");
}

std::string mask_url_password(std::string_view url) {
  const auto place = api::userinfo_to_hide(url);
  if (!place || place->begin == place->at) return std::string(url);
  std::string masked(url.substr(0, place->begin));
  const std::size_t colon = url.find(':', place->begin);
  // In a URL that does not parse, a ":" or an "@" may as well be part of a password.
  if (!api::parse_url(url)) {
    masked += "****";
  } else if (colon >= place->at || colon + 1 == place->at) {
    // Without a password the user name is what is sent, and often a token.
    masked += "****";
    if (colon < place->at) masked += ":****";
  } else {
    // Not as mask_secret does: four characters at each end are most of a password.
    masked += url.substr(place->begin, colon - place->begin);
    masked += ":****";
  }
  masked += url.substr(place->at);
  return masked;
}

std::string mask_secret(std::string_view secret) {
  std::vector<std::string_view> chars;
  for (std::string_view rest = secret; !rest.empty();) {
    const Utf8Step step = decode_utf8_step(rest);
    chars.push_back(step.valid ? rest.substr(0, step.length) : k_replacement_character);
    rest.remove_prefix(step.length);
  }
  if (chars.size() <= 8) return "****";
  std::string masked;
  for (std::size_t i = 0; i < 4; ++i) masked += chars[i];
  masked += "...";
  for (std::size_t i = chars.size() - 4; i < chars.size(); ++i) masked += chars[i];
  return masked;
}

TextOut TextOut::standard_output() { return TextOut(stdout, nullptr); }

TextOut TextOut::standard_error() { return TextOut(stderr, stdout); }

TextOut& TextOut::write(std::string_view text) {
  if (m_stream != nullptr) {
    m_stream->write(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    if (m_flushed_first != nullptr) std::fflush(m_flushed_first);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), m_file);
  }
  return *this;
}

TextOut& TextOut::flush() {
  if (m_stream != nullptr) {
    m_stream->flush();
  } else {
    std::fflush(m_file);
  }
  return *this;
}

bool TextOut::good() const { return m_stream != nullptr ? m_stream->good() : std::ferror(m_file) == 0; }

Output::Output(OutputMode mode)
    : Output(TextOut::standard_output(), TextOut::standard_error(), process_style(), mode) {}

Output::Output(TextOut out, TextOut err, Style style, OutputMode mode)
    : m_out(out), m_err(err), m_style(style), m_mode(mode) {}

void Output::print_json(const nlohmann::json& value) {
  // The writer hands over large pieces: no second buffer.
  api::write_pretty_value(value, std::make_shared<TextOutAdapter>(m_out));
  m_out << '\n';
  // Standard output may be a pipe; a report after a failure must not lose what came first.
  m_out.flush();
}

void Output::print_json(const api::JsonDocument& answer) {
  // The writer hands over large pieces already: no second buffer.
  answer.write_pretty(std::make_shared<TextOutAdapter>(m_out));
  m_out << '\n';
  m_out.flush();
}

void Output::print_json_text(std::string_view rendered) {
  m_out << rendered << '\n';
  m_out.flush();
}

void Output::print_error(std::string_view message) {
  print(m_style.red(sanitize_for_terminal(message, Keep::LineFeedsAndTabs)) + '\n');
}

void Output::print_success(std::string_view message) {
  print(m_style.green(sanitize_for_terminal(message, Keep::LineFeedsAndTabs)) + '\n');
}

void Output::print_error(std::string_view pattern, std::initializer_list<std::string_view> values) {
  print_error(fill_in(pattern, values));
}

void Output::print_success(std::string_view pattern, std::initializer_list<std::string_view> values) {
  print_success(fill_in(pattern, values));
}

void Output::print_warning(std::string_view pattern, std::initializer_list<std::string_view> values) {
  print("warning: " + sanitize_for_terminal(fill_in(pattern, values), Keep::LineFeedsAndTabs) + '\n');
}

void Output::print_heading(std::string_view text) { print(render_heading(text, m_style)); }

void Output::print_field(std::string_view label, std::string_view value) { print(render_field(label, value, m_style)); }

// Tables are written as they are made: one with many rows, or wide cells, is never held whole.
void Output::print_table(const std::vector<std::string>& headers, const std::vector<TableRow>& rows) {
  stream_table(m_err, headers, table_rows(rows), m_style);
}

void Output::print_rows(const std::vector<Member>& columns, const nlohmann::json& rows) {
  stream_table(m_err, column_headers(columns), json_rows(columns, rows), m_style);
}

void Output::print_rows(const std::vector<Member>& columns, api::JsonArrayText rows) {
  stream_table(m_err, column_headers(columns), text_rows(columns, rows), m_style);
}

void Output::print_list(std::string_view heading, const std::vector<Member>& columns, const api::JsonDocument& answer,
                        const ListForm& form) {
  const auto rows = rows_may_lie(form.rows, answer.is_object()) ? answer.rows() : std::nullopt;
  if (!rows && form.otherwise == NoRows::fields) {
    // One write, so that nothing comes between the heading and its lines.
    print(render_heading(heading, m_style) + render_object_fields(answer.value(), m_style));
    return;
  }
  print_heading(heading);
  if (!rows) {
    print_json(answer);
    return;
  }
  print_rows(columns, *rows);
  if (form.page && form.page_size) print_pagination(form.page, form.page_size, total_count(answer));
}

void Output::print_blocks(const nlohmann::json& answer, const BlockList& list) {
  const nlohmann::json* rows = list_rows(answer, list.rows);
  if (json()) {
    nlohmann::json linked = rows ? *rows : nlohmann::json::array();
    for (auto& row : linked) {
      const auto key = row.find(list.link.key);
      if (key != row.end() && key->is_string()) row[list.link.name] = list.link.of(row);
    }
    print_json(linked);
    return;
  }
  std::string text = render_heading(list.heading, m_style);
  if (!rows || rows->empty()) text += std::string(k_indent) + list.none + '\n';
  if (rows) {
    for (const auto& row : *rows) text += '\n' + render_fields(row, list.fields, m_style);
  }
  print(text);
}

void Output::print_value(const nlohmann::json& value) {
  if (is_table_value(value)) {
    const auto headers = value_headers(value);
    stream_table(m_err, headers, value_rows(value, headers), m_style);
  } else {
    print(render_value(value, m_style));
  }
}

void Output::print_pagination(std::optional<std::int64_t> page, std::optional<std::int64_t> page_size,
                              std::optional<std::int64_t> total) {
  print(render_pagination(page, page_size, total, m_style));
}

void Output::print(std::string_view text) {
  if (text.empty()) return;
  m_err << text;
  m_err.flush();
}

}  // namespace vaxtel::cli

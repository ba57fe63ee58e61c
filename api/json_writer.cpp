// JSON written out: the escaping of the controls a terminal acts on, the escaped pieces
// large texts go out in, the pretty writer that walks a checked text with the reader's
// cursor, and the texts nlohmann-json writes of untyped values.

#include "api/json_writer.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "api/json_reader.hpp"
#include "api/result.hpp"
#include "api/utf8.hpp"

namespace vaxtel::api {

// ---- controls a terminal acts on --------------------------------------------------

namespace {

// The escapes below have four hex digits, and code 0 marks a cut-off sequence.
static_assert(std::ranges::all_of(k_terminal_controls_past_ascii,
                                  [](CodePointRange range) { return range.first >= 0x80 && range.last <= 0xFFFF; }));

// The first byte of the UTF-8 form of `code_point`, which is past ASCII.
constexpr unsigned char utf8_lead(char32_t code_point) {
  if (code_point < 0x800) return static_cast<unsigned char>(0xC0 | (code_point >> 6));
  if (code_point < 0x10000) return static_cast<unsigned char>(0xE0 | (code_point >> 12));
  return static_cast<unsigned char>(0xF0 | (code_point >> 18));
}

// Which bytes begin one of the controls. Lead bytes grow with the code point, so a range's
// are those from its first's to its last's.
constexpr std::array<bool, 256> k_is_control_lead = [] {
  std::array<bool, 256> is_lead{};
  for (const CodePointRange range : k_terminal_controls_past_ascii) {
    for (unsigned lead = utf8_lead(range.first); lead <= utf8_lead(range.last); ++lead) is_lead[lead] = true;
  }
  return is_lead;
}();

// The same bytes as a list, compared one by one in the block scan: a comparison with a few
// constants vectorizes where a table lookup does not.
constexpr auto k_control_leads = [] {
  std::array<unsigned char, std::ranges::count(k_is_control_lead, true)> leads{};
  std::size_t next = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (k_is_control_lead[byte]) leads[next++] = static_cast<unsigned char>(byte);
  }
  return leads;
}();

// A control to escape, or the start of a sequence that could be one cut off by the end of
// the text (`code` 0); `at` is the text's size when there is neither.
struct FoundControl {
  std::size_t at = 0;
  std::size_t length = 0;
  char32_t code = 0;
};

// The first such control or cut-off sequence in `text` from `from`. Only the lead bytes
// above begin one, and a lead byte never stands inside another sequence, so a plain byte
// scan finds them.
FoundControl find_control(std::string_view text, std::size_t from) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  constexpr std::size_t k_block = 64;
  std::size_t i = from;
  while (i < size) {
    // Blocks without a lead byte, most of any text, are passed over whole: a loop without
    // an early exit is one the compiler vectorizes.
    while (size - i >= k_block) {
      unsigned char leads = 0;
      for (std::size_t j = 0; j < k_block; ++j) {
        for (const unsigned char lead : k_control_leads) leads |= bytes[i + j] == lead;
      }
      if (leads != 0) break;
      i += k_block;
    }
    for (const std::size_t block_end = std::min(size, i + k_block); i < block_end; ++i) {
      const unsigned char lead = bytes[i];
      if (!k_is_control_lead[lead]) continue;
      const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (size - i < length) return {i, size - i, 0};
      const Utf8Step step = decode_utf8_step(text.substr(i, length));
      if (step.valid && is_terminal_control_past_ascii(step.code_point)) return {i, length, step.code_point};
    }
  }
  return {size, 0, 0};
}

}  // namespace

std::size_t escape_controls(std::string& text) {
  FoundControl found = find_control(text, 0);
  // Most texts have none: they stay where they are.
  if (found.code == 0) return text.size() - found.at;
  static constexpr char k_hex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size() + 16);
  std::size_t done = 0;
  while (found.code != 0) {
    escaped.append(text, done, found.at - done);
    const char escape[] = {'\\',
                           'u',
                           k_hex[found.code >> 12],
                           k_hex[(found.code >> 8) & 0xF],
                           k_hex[(found.code >> 4) & 0xF],
                           k_hex[found.code & 0xF]};
    escaped.append(escape, sizeof escape);
    done = found.at + found.length;
    found = find_control(text, done);
  }
  escaped.append(text, done);
  const std::size_t cut_off = text.size() - found.at;
  text.swap(escaped);
  return cut_off;
}

// ---- pieces for output ----------------------------------------------------------

namespace {

// Hands text on to `out` in pieces of about 64 KiB, with the controls a terminal acts on
// escaped; a sequence a piece ends inside waits for the rest of its bytes in the next one.
// A large text is never held whole, and `out` is called once per piece.
class EscapedPieces final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  explicit EscapedPieces(nlohmann::detail::output_adapter_t<char> out) : m_out(std::move(out)) {
    m_buffer.reserve(k_piece + 256);
  }

  // The pretty writer's many small writes come here, inlined: a call for each costs it 5 to
  // 10% of its speed. nlohmann's serializer goes through the overrides.
  [[gnu::always_inline]] void put(char c) {
    m_buffer.push_back(c);
    if (m_buffer.size() >= k_piece) flush();
  }
  [[gnu::always_inline]] void append(std::string_view text) {
    m_buffer.append(text);
    if (m_buffer.size() >= k_piece) flush();
  }
  void write_character(char c) override { put(c); }
  void write_characters(const char* text, std::size_t length) override { append(std::string_view(text, length)); }
  // Writes everything buffered: a cut-off sequence at the very end goes out as it is.
  void finish() {
    flush();
    if (m_buffer.empty()) return;
    m_out->write_characters(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
  }

 private:
  // Writes what is buffered but a sequence it ends inside. Once a piece: kept out of line,
  // so that the writes around it are small enough to be inlined.
  [[gnu::noinline]] void flush() {
    const std::size_t ready = m_buffer.size() - escape_controls(m_buffer);
    if (ready == 0) return;
    m_out->write_characters(m_buffer.data(), ready);
    m_buffer.erase(0, ready);
  }

  static constexpr std::size_t k_piece = 64 * 1024;
  nlohmann::detail::output_adapter_t<char> m_out;
  std::string m_buffer;
};

}  // namespace

// ---- pretty writing without a value -----------------------------------------------

namespace {

// A member of an object being written: its name (in the text, or decoded into `owned`)
// and where its value begins.
struct PrettyMember {
  std::string_view name;
  std::string owned;
  bool decoded = false;
  const char* value = nullptr;
  // A string value, read once while the members are gathered.
  bool is_string = false;
  std::string_view text;
  std::string owned_text;
  bool text_decoded = false;
};

}  // namespace

struct JsonReader::PrettySink {
  explicit PrettySink(const nlohmann::detail::output_adapter_t<char>& adapter)
      : pieces(adapter),
        serializer(std::make_shared<nlohmann::detail::output_string_adapter<char, std::string>>(number), ' ',
                   nlohmann::json::error_handler_t::replace) {
    // One list per level that never moves, so a level's members stay put while deeper
    // levels are written.
    members.resize(k_max_depth + 2);
    order.resize(k_max_depth + 2);
  }
  PrettySink(const PrettySink&) = delete;
  PrettySink& operator=(const PrettySink&) = delete;

  void write(std::string_view text) { pieces.append(text); }
  void write(char c) { pieces.put(c); }
  void indent(unsigned width) { write(std::string_view(spaces).substr(0, width)); }
  // A number as nlohmann writes the value parse_json makes of it.
  void number_of(const nlohmann::json& value) {
    number.clear();
    serializer.dump(value, true, false, 2, 0);
    write(number);
  }
  // `text` (valid UTF-8) inside quotes, escaped as nlohmann escapes it without ASCII-only
  // output: the two-letter escapes, \u00XX in lower case for other controls, the rest as is.
  void quoted(std::string_view text, bool plain) {
    write('"');
    if (plain) {
      write(text);
    } else {
      static constexpr char k_hex[] = "0123456789abcdef";
      const char* run = text.data();
      const char* const end = text.data() + text.size();
      for (const char* p = run; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        write(std::string_view(run, static_cast<std::size_t>(p - run)));
        run = p + 1;
        switch (c) {
          case '"': write("\\\""); break;
          case '\\': write("\\\\"); break;
          case '\b': write("\\b"); break;
          case '\f': write("\\f"); break;
          case '\n': write("\\n"); break;
          case '\r': write("\\r"); break;
          case '\t': write("\\t"); break;
          default: {
            const char escaped[] = {'\\', 'u', '0', '0', k_hex[c >> 4], k_hex[c & 0xF]};
            write(std::string_view(escaped, sizeof escaped));
          }
        }
      }
      write(std::string_view(run, static_cast<std::size_t>(end - run)));
    }
    write('"');
  }

  EscapedPieces pieces;
  // Enough for the members of the deepest object the reader takes.
  const std::string spaces = std::string(2 * (k_max_depth + 1), ' ');
  std::string number;
  nlohmann::detail::serializer<nlohmann::json> serializer;
  std::vector<std::vector<PrettyMember>> members;
  std::vector<std::vector<const PrettyMember*>> order;
};

bool JsonReader::write_pretty(PrettySink& sink, unsigned indent) {
  const auto in_text = [&](std::string_view view) { return view.data() >= m_begin && view.data() < m_end; };
  char next = 0;
  if (!peek(next)) return false;
  switch (next) {
    case '{': {
      if (!enter()) return false;
      const auto level = static_cast<std::size_t>(k_max_depth + 1 - m_depth_left);
      auto& members = sink.members[level];
      members.clear();
      bool first = true;
      bool has = false;
      std::string_view key;
      for (;;) {
        if (!next_key(first, has, key)) return false;
        if (!has) break;
        auto& member = members.emplace_back();
        if (in_text(key) || key.empty()) {
          member.name = key;
        } else {
          member.owned.assign(key);
          member.decoded = true;
        }
        if (!expect_colon() || !peek(next)) return false;
        member.value = m_pos;
        if (next == '"') {
          ++m_pos;
          std::string_view text;
          if (!string_body(m_scratch, text)) return false;
          member.is_string = true;
          if (in_text(text) || text.empty()) {
            member.text = text;
          } else {
            member.owned_text.assign(text);
            member.text_decoded = true;
          }
        } else if (!skip_checked()) {
          return false;
        }
      }
      const char* const after = m_pos;
      if (members.empty()) {
        sink.write("{}");
        leave();
        return true;
      }
      for (auto& member : members) {
        if (member.decoded) member.name = member.owned;
        if (member.text_decoded) member.text = member.owned_text;
      }
      // The members stay where they are (their names may point into themselves); their
      // order is sorted apart.
      auto& order = sink.order[level];
      order.clear();
      for (const auto& member : members) order.push_back(&member);
      std::sort(order.begin(), order.end(),
                [](const PrettyMember* a, const PrettyMember* b) { return a->name < b->name; });
      sink.write("{\n");
      for (std::size_t i = 0; i < order.size(); ++i) {
        const PrettyMember& member = *order[i];
        sink.indent(indent + 2);
        sink.quoted(member.name, !member.decoded);
        sink.write(": ");
        if (member.is_string) {
          sink.quoted(member.text, !member.text_decoded);
        } else {
          m_pos = member.value;
          if (!write_pretty(sink, indent + 2)) return false;
        }
        sink.write(i + 1 < order.size() ? ",\n" : "\n");
      }
      sink.indent(indent);
      sink.write('}');
      m_pos = after;
      leave();
      return true;
    }
    case '[': {
      if (!enter()) return false;
      bool first = true;
      bool has = false;
      if (!next_element(first, has)) return false;
      if (!has) {
        sink.write("[]");
        leave();
        return true;
      }
      sink.write("[\n");
      for (;;) {
        sink.indent(indent + 2);
        if (!write_pretty(sink, indent + 2) || !next_element(first, has)) return false;
        if (!has) break;
        sink.write(",\n");
      }
      sink.write('\n');
      sink.indent(indent);
      sink.write(']');
      leave();
      return true;
    }
    case '"': {
      ++m_pos;
      std::string_view view;
      if (!string_body(m_scratch, view)) return false;
      // A string read in place has no escapes and valid UTF-8: nothing to escape.
      sink.quoted(view, in_text(view) || view.empty());
      return true;
    }
    case 't': sink.write("true"); return literal("true");
    case 'f': sink.write("false"); return literal("false");
    case 'n': sink.write("null"); return literal("null");
    default: break;
  }
  Number n{};
  if (!scan_number(n)) return false;
  if (!n.negative && n.integral && n.end - n.begin < 20) {
    // Fits 64 bits and has no leading zero: printed as it is written.
    sink.write(std::string_view(n.begin, static_cast<std::size_t>(n.end - n.begin)));
    return true;
  }
  nlohmann::json scalar;
  if (!number_to_json(n, scalar)) return false;
  sink.number_of(scalar);
  return true;
}

// ---- entry points ----------------------------------------------------------------

void write_pretty_json(std::string_view text, const nlohmann::detail::output_adapter_t<char>& out) {
  JsonReader reader(text);
  JsonReader::PrettySink sink(out);
  if (!reader.write_pretty(sink, 0)) result_misuse("write_pretty_json of a text that does not read");
  sink.pieces.finish();
}

void write_pretty_value(const nlohmann::json& value, const nlohmann::detail::output_adapter_t<char>& out) {
  auto pieces = std::make_shared<EscapedPieces>(out);
  nlohmann::detail::serializer<nlohmann::json> serializer(pieces, ' ', nlohmann::json::error_handler_t::replace);
  serializer.dump(value, true, false, 2);
  pieces->finish();
}

std::string to_pretty(const nlohmann::json& value) {
  std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  escape_controls(text);
  return text;
}

std::string to_compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string to_pretty(const nlohmann::ordered_json& value) {
  std::string text = value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  escape_controls(text);
  return text;
}

std::string to_compact(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vaxtel::api

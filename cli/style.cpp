// ANSI styling behind the process-wide switch, the colour decision and terminal escaping.
#include "cli/style.hpp"

#include <atomic>

#include <fmt/format.h>

#include "api/utf8.hpp"

namespace vaxtel::cli {

namespace {

// Starts Off, so any styled text made before main sets the switch comes out plain; the atomic
// makes a load from another thread see a whole stored value.
std::atomic<Colour> g_process_colour{Colour::Off};

// Unset and not-UTF-8 values are treated alike by every colour rule.
const std::string* usable(const std::optional<std::string>& value) {
  if (!value || !is_valid_utf8(*value)) return nullptr;
  return &*value;
}

}  // namespace

// Each span ends with the full reset "\x1b[0m", so spans do not nest: an inner span's reset also
// ends the outer style. For example, codes "31" and text "x" give "\x1b[31mx\x1b[0m", and the 8
// extra bytes reserved cover the 7 added around the codes.
std::string Style::wrap(std::string_view codes, std::string_view text) const {
  if (m_colour == Colour::Off) return std::string(text);
  std::string out;
  out.reserve(text.size() + codes.size() + 8);
  out += "\x1b[";
  out += codes;
  out += 'm';
  out += text;
  out += "\x1b[0m";
  return out;
}

std::string Style::bold(std::string_view text) const { return wrap("1", text); }
std::string Style::bold_underline(std::string_view text) const { return wrap("1;4", text); }
std::string Style::dim(std::string_view text) const { return wrap("2", text); }
std::string Style::red(std::string_view text) const { return wrap("31", text); }
std::string Style::green(std::string_view text) const { return wrap("32", text); }

void set_process_colour(Colour colour) { g_process_colour.store(colour); }
Colour process_colour() { return g_process_colour.load(); }
Style process_style() { return Style(process_colour()); }

Colour decide_colour(const ColourInputs& inputs) {
  const std::string* no_color = usable(inputs.no_color);
  const std::string* term = usable(inputs.term);
  if (inputs.no_color_flag) return Colour::Off;
  if (no_color != nullptr && !no_color->empty()) return Colour::Off;
  // The comparison is exact, so "DUMB" or "dumb " do not turn colour off here.
  if (term != nullptr && *term == "dumb") return Colour::Off;
  if (!inputs.stdout_is_terminal) return Colour::Off;

  // No override applies: the styling rules for an undecided terminal.
  const std::string* force = usable(inputs.clicolor_force);
  // Any usable value other than exactly "0" forces colour on, so "false" or "no" force it too.
  if (force != nullptr && *force != "0") return Colour::On;
  if (no_color != nullptr) return Colour::Off;
  const std::string* clicolor = usable(inputs.clicolor);
  if (clicolor != nullptr && *clicolor == "0") return Colour::Off;
  return Colour::On;
}

// The loop relies on decode_utf8_step consuming at least one byte of non-empty text. Each invalid
// sequence, whatever its length, becomes one U+FFFD.
std::string sanitize_for_terminal(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Step step = decode_utf8_step(text);
    const std::string_view bytes = text.substr(0, step.length);
    text.remove_prefix(step.length);
    if (!step.valid) {
      out += k_replacement_character;
      continue;
    }
    const char32_t cp = step.code_point;
    // Carriage return is never a layout code here, so even with Keep::LineFeedsAndTabs a raw "\r"
    // cannot send the cursor back over a line already written.
    const bool layout = cp == U'\n' || cp == U'\t';
    if (layout && keep == Keep::LineFeedsAndTabs) {
      out += bytes;
    } else if (cp == U'\n') {
      out += "\\n";
    } else if (cp == U'\t') {
      out += "\\t";
    } else if (cp == U'\r') {
      out += "\\r";
    } else if (cp < 0x20 || cp == 0x7F) {
      // Two hex digits suffice because only codes up to 0x7F reach this branch; ESC becomes the
      // four characters "\x1b".
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
    } else if (is_terminal_control_past_ascii(cp)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(cp));
    } else {
      out += bytes;
    }
  }
  return out;
}

}  // namespace vaxtel::cli

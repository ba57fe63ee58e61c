#pragma once
// Terminal styling: ANSI spans behind one process-wide colour switch, the start-up colour
// decision, and the escaping that keeps outside text from steering the terminal.

#include <optional>
#include <string>
#include <string_view>

namespace vaxtel::cli {

enum class Colour { Off, On };

// Wraps texts in ANSI style sequences when its colour is on; returns them unchanged when off.
class Style {
 public:
  explicit Style(Colour colour) : m_colour(colour) {}

  Colour colour() const { return m_colour; }
  std::string bold(std::string_view text) const;
  std::string bold_underline(std::string_view text) const;  // one span, for headings
  std::string dim(std::string_view text) const;
  std::string red(std::string_view text) const;
  std::string green(std::string_view text) const;

 private:
  std::string wrap(std::string_view codes, std::string_view text) const;

  Colour m_colour;
};

// The process-wide switch. It starts Off; main sets it once, before any command runs.
void set_process_colour(Colour colour);
Colour process_colour();
Style process_style();

// What the colour decision looks at. An absent optional is an unset variable; a value that
// is not valid UTF-8 counts as unset.
struct ColourInputs {
  bool no_color_flag = false;                 // --no-color
  std::optional<std::string> no_color;        // NO_COLOR
  std::optional<std::string> term;            // TERM
  std::optional<std::string> clicolor;        // CLICOLOR
  std::optional<std::string> clicolor_force;  // CLICOLOR_FORCE
  bool stdout_is_terminal = false;
};

// Decides colour for the whole run. Colour is off with --no-color, a non-empty NO_COLOR,
// TERM exactly "dumb", or standard output not a terminal; past those checks CLICOLOR_FORCE
// other than "0" turns it on, else NO_COLOR set at all or CLICOLOR "0" turns it off, else on.
Colour decide_colour(const ColourInputs& inputs);

// Which layout controls survive `sanitize_for_terminal`.
enum class Keep {
  Nothing,           // one-line text from outside (cells, field values, headings): stays one line
  LineFeedsAndTabs,  // texts the program lays out over lines (messages, logs, pretty JSON): kept so
};

// Returns `text` safe to hand to a terminal: C0 controls (except those `keep` names), DEL,
// and the controls past ASCII (the C1 and bidirectional ones, is_terminal_control_past_ascii)
// become visible escapes ("\n", "\t", "\r", "\x1b", "\u{9b}", "\u{202e}"), and each invalid UTF-8
// sequence becomes U+FFFD. Everything else is unchanged, so applying it twice gives the
// same text as applying it once, and a part escaped with Keep::Nothing where it is put into
// a longer text comes through that text's escaping with Keep::LineFeedsAndTabs unchanged.
std::string sanitize_for_terminal(std::string_view text, Keep keep);

}  // namespace vaxtel::cli

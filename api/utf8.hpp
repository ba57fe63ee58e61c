#pragma once
// UTF-8 decoding, checking and repair, shared by the client library and the program.

#include <cstddef>
#include <string>
#include <string_view>

namespace vaxtel {

// One step of decoding: the scalar value at the front of a text and the bytes it takes.
// An invalid sequence has `valid` false and `length` covering its maximal ill-formed
// prefix (at least one byte), so a caller can replace it with one U+FFFD and go on.
struct Utf8Step {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};

// Decodes the first scalar value of `text`; `text` must not be empty.
Utf8Step decode_utf8_step(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// True when every byte of `text` is printable ASCII (0x20 to 0x7E). Eight bytes at a time:
// tables check every cell with it.
bool is_printable_ascii(std::string_view text) noexcept;

// Number of characters in `text`; each invalid sequence counts as one.
std::size_t utf8_length(std::string_view text);

// Appends the UTF-8 form of the scalar value `code_point` to `out`.
void append_utf8(std::string& out, char32_t code_point);

inline constexpr std::string_view k_replacement_character = "\xEF\xBF\xBD";

// A closed range of scalar values.
struct CodePointRange {
  char32_t first = 0;
  char32_t last = 0;
};

// The controls past ASCII that a terminal acts on: the C1 controls, which it may take as
// the start of an escape sequence, and the bidirectional embeddings, overrides and
// isolates, which reorder the text shown after them, so that an outside value could make
// the rest of its line read differently from its bytes. Every writer of text for output
// escapes these; the byte scan of the JSON writer is derived from this list.
inline constexpr CodePointRange k_terminal_controls_past_ascii[] = {{0x80, 0x9F}, {0x202A, 0x202E}, {0x2066, 0x2069}};

// True when `code_point` lies in k_terminal_controls_past_ascii.
constexpr bool is_terminal_control_past_ascii(char32_t code_point) {
  for (const CodePointRange range : k_terminal_controls_past_ascii) {
    if (code_point >= range.first && code_point <= range.last) return true;
  }
  return false;
}

// `bytes` with every maximal ill-formed subpart replaced by one U+FFFD. It cannot fail.
std::string to_valid_utf8(std::string bytes);

}  // namespace vaxtel

// UTF-8 decoding by the well-formed byte sequences of the Unicode standard.
#include "api/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace vaxtel {

namespace {

// Both bounds are inclusive, so in_range(b, 0x80, 0xBF) accepts exactly the continuation bytes.
bool in_range(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// The length of the run of ASCII at the start of `text`, counted eight bytes at a time so
// that large bodies (an export's archive text) are checked at memory speed.
std::size_t ascii_prefix(std::string_view text) {
  std::size_t i = 0;
  // memcpy reads each eight-byte word without needing `text` to be aligned.
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    // Any byte with its high bit set stops the word loop, and the byte loop after it finds which
    // byte it is and covers a tail shorter than eight bytes.
    if ((word & 0x8080808080808080) != 0) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

Utf8Step decode_utf8_step(std::string_view text) {
  // Reading text[0] is why `text` must not be empty.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t need = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  char32_t value = 0;
  // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms of values
  // below 0x80.
  if (in_range(lead, 0xC2, 0xDF)) {
    need = 1;
    value = lead & 0x1F;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    need = 2;
    value = lead & 0x0F;
    // With E0, a second byte below A0 would make an overlong form of a value under U+0800.
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;  // keeps surrogates out
  } else if (in_range(lead, 0xF0, 0xF4)) {
    need = 3;
    value = lead & 0x07;
    // With F0, a second byte below 90 would make an overlong form of a value under U+10000.
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;  // nothing past U+10FFFF
  } else {
    // A stray continuation byte (80 to BF), C0, C1 or F5 to FF is one invalid byte.
    return {0, 1, false};
  }

  std::size_t length = 1;
  for (std::size_t i = 0; i < need; ++i) {
    // A sequence cut off by the end of `text` is invalid, and `length` covers the bytes read so
    // far.
    if (length >= text.size()) return {0, length, false};
    const auto byte = static_cast<unsigned char>(text[length]);
    const bool fits = i == 0 ? in_range(byte, second_low, second_high) : in_range(byte, 0x80, 0xBF);
    // The byte that does not fit is left out of `length`, so the next step starts on it: E2 82 41
    // gives an invalid step of 2, then 'A'.
    if (!fits) return {0, length, false};
    // For C3 A9: value is 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    value = (value << 6) | (byte & 0x3F);
    ++length;
  }
  return {value, length, true};
}

bool is_printable_ascii(std::string_view text) noexcept {
  constexpr std::uint64_t k_ones = 0x0101010101010101;
  constexpr std::uint64_t k_highs = 0x8080808080808080;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (; end - p >= 8; p += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // A high bit, a byte below 0x20, or a byte equal to 0x7F; borrows only follow a match.
    const std::uint64_t del = word ^ (k_ones * 0x7F);
    // (word - 0x20 per byte) & ~word sets a byte's high bit when it is below 0x20, and the `del`
    // term does the same for a zero byte of `del`, that is for 0x7F.
    if (((word | ((word - k_ones * 0x20) & ~word) | ((del - k_ones) & ~del)) & k_highs) != 0) return false;
  }
  // The tail of fewer than eight bytes is checked byte by byte against the same bounds.
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

// An empty text is valid, and the loop stops at the first invalid step.
bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const auto step = decode_utf8_step(text);
    if (!step.valid) return false;
    text.remove_prefix(step.length);
  }
  return true;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    // Every step takes at least one byte, so the loop always ends.
    text.remove_prefix(decode_utf8_step(text).length);
    ++count;
  }
  return count;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    // For U+00E9: 0xE9 >> 6 = 3 gives 0xC3, and 0xE9 & 0x3F = 0x29 gives 0xA9.
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// `bytes` is taken by value so that a valid text is returned as it is, with no copy.
std::string to_valid_utf8(std::string bytes) {
  std::string_view rest(bytes);
  // Most texts are valid: find the first fault before copying anything.
  while (!rest.empty()) {
    rest.remove_prefix(ascii_prefix(rest));
    if (rest.empty()) break;
    const Utf8Step step = decode_utf8_step(rest);
    if (!step.valid) break;
    rest.remove_prefix(step.length);
  }
  if (rest.empty()) return bytes;

  // The valid prefix is copied once, and decoding resumes at the first fault.
  std::string out(bytes, 0, bytes.size() - rest.size());
  // The extra two bytes cover one single bad byte growing to the three of U+FFFD; more faults let
  // the string grow as usual.
  out.reserve(bytes.size() + 2);
  while (!rest.empty()) {
    const Utf8Step step = decode_utf8_step(rest);
    if (step.valid) {
      out.append(rest.substr(0, step.length));
    } else {
      // The whole ill-formed prefix, step.length bytes, becomes one U+FFFD.
      out.append(k_replacement_character);
    }
    rest.remove_prefix(step.length);
  }
  return out;
}

}  // namespace vaxtel

// UTF-8 repair, boundary-safe cuts and quoting for log lines.

#include "text.hpp"

#include <fmt/format.h>

namespace vaxtel::api {

namespace {

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `p` (0 when invalid), and in `consumed` how
// many bytes form the maximal invalid subpart when it is invalid.
std::size_t valid_sequence(const unsigned char* p, const unsigned char* end, std::size_t& consumed) {
  const unsigned char lead = *p;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Lead bytes 0xC0 and 0xC1 are not accepted here, because they could only encode overlong forms
  // of ASCII; they fall to the else branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Raising the low bound of the first continuation byte to 0xA0 rejects overlong three-byte
    // forms after 0xE0.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // In the same way, after 0xF0 the first continuation byte must be at least 0x90, which rejects
    // overlong four-byte forms.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // A stray continuation byte, or a lead byte of 0xF5 or above, is one invalid byte on its own.
    consumed = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i < length; ++i) {
    // Running out of input in the middle of a sequence stops the scan, and the bytes seen so far
    // count as one invalid subpart.
    if (p + i >= end) break;
    const unsigned char c = p[i];
    // Only the byte right after the lead uses the narrowed range; every later byte uses
    // 0x80..0xBF.
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) break;
  }
  // Example: E2 82 at the very end of the input stops with i=2, so consumed=2 and both bytes later
  // become one replacement.
  if (i == length) return length;
  consumed = i;
  return 0;
}

}  // namespace

std::string to_valid_utf8(std::string bytes) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = begin + bytes.size();
  const auto* p = begin;
  std::size_t consumed = 0;
  // Most bodies are valid: check first and only copy when a repair is needed.
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const std::size_t length = valid_sequence(p, end, consumed);
    // The scan stops at the first invalid sequence, and p then marks where the valid prefix ends.
    if (length == 0) break;
    p += length;
  }
  // When the whole input is valid, the moved-in string is returned unchanged and nothing is
  // copied.
  if (p == end) return bytes;

  // The valid prefix is copied once, and repair goes on from p.
  std::string out(bytes.data(), static_cast<std::size_t>(p - begin));
  out.reserve(bytes.size() + 8);
  while (p < end) {
    if (*p < 0x80) {
      out += static_cast<char>(*p++);
      continue;
    }
    const std::size_t length = valid_sequence(p, end, consumed);
    if (length == 0) {
      out += k_replacement;
      // The whole maximal invalid subpart is skipped, so each subpart gives one replacement; e.g.
      // F0 41 gives consumed=1, and 41 is then kept as ASCII.
      p += consumed;
    } else {
      out.append(reinterpret_cast<const char*>(p), length);
      p += length;
    }
  }
  return out;
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[limit] exists because size > limit. The loop steps back while that byte is a continuation
  // byte, so the cut lands before a lead byte and never splits a sequence; e.g. limit 2 on 61 E2
  // 82 AC moves cut to 1 and returns "a". The result can be shorter than limit, or empty.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
          // The C1 controls U+0080..U+009F.
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
          ++i;
        } else {
          // Any other byte passes through unchanged, including the bytes of multibyte UTF-8
          // sequences.
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace vaxtel::api

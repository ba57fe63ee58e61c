// The strict base64 check and the decoding of checked groups.
#include "cli/base64.hpp"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace vaxtel::cli {

namespace {

// Marks bytes outside the alphabet; real symbol values only run from 0 to 63.
constexpr std::uint8_t k_not_symbol = 0xFF;

// Built at compile time: every byte starts as not a symbol, then each alphabet character gets its
// position, so 'A' is 0 and '/' is 63.
constexpr std::array<std::uint8_t, 256> make_symbol_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(k_not_symbol);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}
constexpr auto k_symbol_values = make_symbol_values();

// Gives k_not_symbol for '=' and every other byte outside the alphabet; the unsigned char cast
// keeps bytes above 127 from indexing negatively.
std::uint32_t value_of(char symbol) { return k_symbol_values[static_cast<unsigned char>(symbol)]; }

}  // namespace

Result<void, std::string> check_base64(std::string_view text) {
  // data_end stops before the trailing run of '=', so an '=' anywhere earlier is reported as an
  // invalid symbol.
  std::size_t data_end = text.size();
  while (data_end > 0 && text[data_end - 1] == '=') --data_end;
  for (std::size_t i = 0; i < data_end; ++i) {
    if (value_of(text[i]) == k_not_symbol) {
      return Err{fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned char>(text[i]), i)};
    }
  }
  if (text.size() % 4 != 0) return Err{fmt::format("Invalid input length: {}", text.size())};
  const std::size_t padding = text.size() - data_end;
  // "A===" passes the symbol and length checks and fails here, with three '='.
  if (padding > 2) return Err{std::string("Invalid padding")};
  // One "=" leaves two unused bits in the last symbol, two leave four.
  if (padding > 0) {
    const std::uint32_t unused_mask = padding == 1 ? 0x3 : 0xF;
    // Since the length is a multiple of four and there are at most two '=', at least two symbols
    // come before data_end. Example: in "QQ==" the 'Q' is 16 and 16 & 0xF is 0, so it passes; the
    // 'R' of "QR==" is 17 and fails.
    const char last = text[data_end - 1];
    if ((value_of(last) & unused_mask) != 0) {
      return Err{fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(last), data_end - 1)};
    }
  }
  return {};
}

std::size_t decode_base64_groups(std::string_view groups, char* out) {
  char* const start = out;
  std::size_t whole = groups.size();
  // Only a group ending in '=' is kept out of the three-byte loop.
  if (whole >= 4 && groups[whole - 1] == '=') whole -= 4;
  for (std::size_t i = 0; i < whole; i += 4) {
    const std::uint32_t bits = value_of(groups[i]) << 18 | value_of(groups[i + 1]) << 12 |
                               value_of(groups[i + 2]) << 6 | value_of(groups[i + 3]);
    out[0] = static_cast<char>(bits >> 16);
    out[1] = static_cast<char>(bits >> 8);
    out[2] = static_cast<char>(bits);
    out += 3;
  }
  if (whole < groups.size()) {
    const std::string_view last = groups.substr(whole);
    // Two symbols always give the first byte: "QQ==" yields (16 << 18 | 16 << 12) >> 16 = 65.
    std::uint32_t bits = value_of(last[0]) << 18 | value_of(last[1]) << 12;
    *out++ = static_cast<char>(bits >> 16);
    // A third symbol, present when there is only one '=', adds the second byte.
    if (last[2] != '=') {
      bits |= value_of(last[2]) << 6;
      *out++ = static_cast<char>(bits >> 8);
    }
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace vaxtel::cli

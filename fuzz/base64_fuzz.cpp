// The export's base64 reader: any text is either refused by the check or decodes, a group
// at a time, to bytes that encode back to exactly the same text (the check demands
// canonical padding, so the decoding has one preimage).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/base64.hpp"

namespace {

std::string encode(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      text += k <= n ? alphabet[(group >> (18 - 6 * k)) & 63U] : '=';
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!vaxtel::cli::check_base64(text)) return 0;
  // Decoded in blocks of a few groups, as the export writes it, to reach the block seams.
  std::string bytes;
  constexpr std::size_t block_groups = 3;
  char out[3 * block_groups];
  for (std::size_t at = 0; at < text.size(); at += 4 * block_groups) {
    const std::string_view groups = text.substr(at, 4 * block_groups);
    const std::size_t written = vaxtel::cli::decode_base64_groups(groups, out);
    if (written > sizeof out) std::abort();
    bytes.append(out, written);
  }
  if (encode(bytes) != text) std::abort();
  return 0;
}

#pragma once
// Strict standard base64 (RFC 4648: "A"-"Z", "a"-"z", "0"-"9", "+", "/"): "=" padding
// required, so a text is whole groups of four characters; the unused low bits of the last
// symbol must be zero; nothing else (white space and line breaks included) is accepted.
// The check and the decoding are apart, so that a text is known good before any of its
// bytes is written, and can then be decoded a block at a time.

#include <cstddef>
#include <string>
#include <string_view>

#include "api/result.hpp"

namespace vaxtel::cli {

// Checks the whole of `text` (the empty text is good: no bytes). Fails with the first of,
// in this order:
// - "Invalid symbol {byte}, offset {offset}." for the first byte outside the alphabet,
//   "=" included, before the run of "=" that ends the text;
// - "Invalid input length: {length}" when the length is not a multiple of four;
// - "Invalid padding" for more than two "=";
// - "Invalid last symbol {byte}, offset {offset}." when the last symbol before the
//   padding has bits set that carry no data.
// Bytes are given as their numeric value, offsets counted from 0.
Result<void, std::string> check_base64(std::string_view text);

// Decodes `groups`, whole groups of four characters cut from a text that `check_base64`
// passed (only the text's last group may carry "="), into `out`, which has room for three
// bytes a group. Returns the number of bytes written.
std::size_t decode_base64_groups(std::string_view groups, char* out);

}  // namespace vaxtel::cli

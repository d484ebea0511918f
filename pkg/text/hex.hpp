#pragma once

#include <string>

namespace text::detail {

// Appends \xHH, lowercase, for one byte.
inline void AppendHexByte(std::string& out, unsigned char b) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

}  // namespace text::detail

#pragma once

#include <string>
#include <string_view>

namespace text {

// The value of one hexadecimal digit, either case; -1 for any other byte.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends one byte as two lowercase hex digits ("4b" for "K"): the one
// writer of hex digits, for every form that writes them.
inline void AppendHex(std::string& out, unsigned char b) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[b >> 4];
  out += kDigits[b & 0xF];
}

// The bytes as lowercase hex digits, two per byte ("4b69" for "Ki").
inline std::string HexBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendHex(out, static_cast<unsigned char>(c));
  return out;
}

namespace detail {

// Appends \xHH, lowercase, for one byte.
inline void appendHexByte(std::string& out, unsigned char b) {
  out += "\\x";
  AppendHex(out, b);
}

}  // namespace detail
}  // namespace text

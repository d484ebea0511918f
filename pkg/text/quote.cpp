#include "pkg/text/quote.hpp"

#include "pkg/text/hex.hpp"

#include <cstdint>

namespace text {
namespace {

using detail::AppendHexByte;

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid
// (overlong forms, surrogates and code points past U+10FFFF are not).
size_t Utf8Length(std::string_view s, size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t len;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool AppendEscape(std::string& out, char c, char quote) {
  switch (c) {
    case '\a':
      out += "\\a";
      return true;
    case '\b':
      out += "\\b";
      return true;
    case '\f':
      out += "\\f";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    case '\v':
      out += "\\v";
      return true;
    case '\\':
      out += "\\\\";
      return true;
    default:
      break;
  }
  if (c == quote) {
    out += '\\';
    out += c;
    return true;
  }
  return false;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t len = Utf8Length(s, i, cp);
    if (len == 0) {
      AppendHexByte(out, static_cast<unsigned char>(s[i]));
      i += 1;
      continue;
    }
    if (len == 1) {
      if (!AppendEscape(out, s[i], '"')) {
        if (cp < 0x20 || cp == 0x7F) {
          AppendHexByte(out, static_cast<unsigned char>(cp));
        } else {
          out += s[i];
        }
      }
    } else if (cp >= 0x80 && cp <= 0x9F) {
      // C1 controls are valid UTF-8 but not printable.
      std::string hex;
      AppendHexByte(hex, static_cast<unsigned char>(cp));
      out += "\\u00" + hex.substr(2);
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  out += '"';
  return out;
}

std::string QuoteChar(char c) {
  std::string out = "'";
  auto b = static_cast<unsigned char>(c);
  if (!AppendEscape(out, c, '\'')) {
    if (b < 0x20 || b >= 0x7F) {
      AppendHexByte(out, b);
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

}  // namespace text

#include "pkg/text/quote.hpp"

#include "pkg/text/hex.hpp"
#include "pkg/text/utf8.hpp"

#include <cstdint>

namespace text {
namespace {

using detail::appendHexByte;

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
    size_t len = Utf8SequenceAt(s, i, cp);
    if (len == 0) {
      appendHexByte(out, static_cast<unsigned char>(s[i]));
      i += 1;
      continue;
    }
    if (len == 1) {
      if (!AppendEscape(out, s[i], '"')) {
        if (cp < 0x20 || cp == 0x7F) {
          appendHexByte(out, static_cast<unsigned char>(cp));
        } else {
          out += s[i];
        }
      }
    } else if (cp >= 0x80 && cp <= 0x9F) {
      // C1 controls are valid UTF-8 but not printable.
      std::string hex;
      appendHexByte(hex, static_cast<unsigned char>(cp));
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
      appendHexByte(out, b);
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string CutShort(std::string_view s) {
  if (s.size() <= kCutShortBytes) return std::string(s);
  std::size_t end = kCutShortBytes;
  // Back to the start of the character the cut falls in.
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return std::string(s.substr(0, end)) + "...";
}

}  // namespace text

#include "pkg/text/utf8.hpp"

namespace text {

size_t Utf8SequenceAt(std::string_view s, size_t at, char32_t& cp) {
  auto lead = static_cast<unsigned char>(s[at]);
  size_t len;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    len = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (at + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto next = static_cast<unsigned char>(s[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsValidUtf8(std::string_view s) {
  char32_t cp;
  for (size_t at = 0; at < s.size();) {
    size_t len = Utf8SequenceAt(s, at, cp);
    if (len == 0) return false;
    at += len;
  }
  return true;
}

size_t CharacterCount(std::string_view s) {
  size_t count = 0;
  char32_t cp;
  for (size_t at = 0; at < s.size(); ++count) {
    size_t len = Utf8SequenceAt(s, at, cp);
    at += len == 0 ? 1 : len;
  }
  return count;
}

std::string ReplaceInvalidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  char32_t cp;
  for (size_t at = 0; at < s.size();) {
    size_t len = Utf8SequenceAt(s, at, cp);
    if (len == 0) {
      out += "\xef\xbf\xbd";
      ++at;
    } else {
      out.append(s, at, len);
      at += len;
    }
  }
  return out;
}

}  // namespace text

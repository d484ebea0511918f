#include "pkg/text/percent.hpp"

#include "pkg/text/hex.hpp"

namespace text {

PercentDecoding PercentDecode(std::string_view text) {
  PercentDecoding out;
  out.bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.bytes += text[i];
      continue;
    }
    int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      out.badEscapeAt = i;
      return out;
    }
    out.bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace text

#include "api/values/name.hpp"

#include <utility>

#include "pkg/text/hex.hpp"
#include "pkg/text/quote.hpp"

namespace daikin {

Error Name::decode(std::string_view key, std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    int high = i + 1 < text.size() ? text::HexDigit(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? text::HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0)
      return Error::New("invalid URL escape " + text::Quote(text.substr(i, 3)));
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  value = std::move(decoded);
  param = key;
  return {};
}

}  // namespace daikin

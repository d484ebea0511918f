#include "api/values/name.hpp"

#include <utility>

#include "pkg/text/percent.hpp"
#include "pkg/text/quote.hpp"

namespace daikin {

Error Name::decode(std::string_view key, std::string_view text) {
  text::PercentDecoding decoded = text::PercentDecode(text);
  if (decoded.badEscapeAt) {
    return Error::New("invalid URL escape " + text::Quote(text.substr(*decoded.badEscapeAt, 3)));
  }
  value = std::move(decoded.bytes);
  param = key;
  return {};
}

}  // namespace daikin

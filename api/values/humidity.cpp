#include "api/values/humidity.hpp"

#include <fmt/format.h>

#include "api/values/numbers.hpp"
#include "pkg/text/quote.hpp"

namespace daikin {

Error Humidity::decode(std::string_view key, std::string_view text) {
  std::int64_t number = -1;
  if (text != "--" && text != "-") {
    if (auto err = detail::readInteger(text, number)) {
      return Error::New(
          fmt::format("Humidity: error parsing {}={}: {}", key, text::CutShort(text), err));
    }
  }
  value = static_cast<std::int32_t>(number);  // wraps: no range check on the unit's number
  param = key;
  return {};
}

std::string Humidity::String() const {
  if (value == -1) return "N/A";
  return std::to_string(value);
}

std::string Humidity::setUrlValues() const { return param + "=" + String(); }

}  // namespace daikin

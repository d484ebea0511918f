#include "api/values/kwh.hpp"

#include <fmt/format.h>

#include "api/values/numbers.hpp"
#include "pkg/text/quote.hpp"

namespace daikin {

Error KWattHours::decode(std::string_view key, std::string_view text) {
  double number = -1;
  if (text != "-") {
    if (auto err = detail::readDecimal(text, number)) {
      return Error::New(fmt::format("error parsing watt hours={}: {}", text::CutShort(text), err));
    }
  }
  value = number;
  param = key;
  impossible = false;
  return {};
}

std::string KWattHours::String() const {
  if (impossible) return "N/A";
  return detail::formatOneDecimal(value);
}

}  // namespace daikin

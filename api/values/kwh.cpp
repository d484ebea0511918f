#include "api/values/kwh.hpp"

#include <fmt/format.h>

#include "api/values/numbers.hpp"

namespace daikin {

Error KWattHours::decode(std::string_view key, std::string_view text) {
  double number = -1;
  if (text != "-") {
    if (auto err = detail::readDecimal(text, number)) {
      return Error::New(fmt::format("error parsing watt hours={}: {}", text, err));
    }
  }
  value = number;
  param = key;
  return {};
}

std::string KWattHours::String() const {
  return reported ? detail::formatOneDecimal(value) : "N/A";
}

}  // namespace daikin

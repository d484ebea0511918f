#include "api/values/temperature.hpp"

#include <fmt/format.h>

#include "api/values/numbers.hpp"

namespace daikin {
namespace {

// Units write "--" for no reading, but also "-" (outside, while switched
// off) and "M" (target, while dehumidifying).
bool isNoReading(std::string_view text) { return text == "--" || text == "-" || text == "M"; }

}  // namespace

Error Temperature::decode(std::string_view key, std::string_view text) {
  double number = -1;
  if (!isNoReading(text)) {
    if (auto err = detail::readDecimal(text, number)) {
      return Error::New(fmt::format("Temperature: error parsing {}={}: {}", key, text, err));
    }
  }
  value = number;
  param = key;
  return {};
}

Error Temperature::Set(std::string_view text) {
  const std::string key = param;  // decode overwrites param
  return decode(key, text);
}

std::string Temperature::String() const {
  if (value == -1) return "N/A";
  return detail::formatOneDecimal(value);
}

std::string Temperature::setUrlValues() const { return param + "=" + String(); }

}  // namespace daikin

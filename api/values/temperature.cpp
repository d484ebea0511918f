#include "api/values/temperature.hpp"

#include <fmt/format.h>

#include <cmath>

#include "api/values/numbers.hpp"
#include "pkg/text/quote.hpp"

namespace daikin {
namespace {

// Units write "--" for no reading, but also "-" (outside, while switched
// off) and "M" (target, while dehumidifying).
bool isNoReading(std::string_view text) { return text == "--" || text == "-" || text == "M"; }

// The nearest half degree, a tie rounding up. Numbers this large are whole
// already (and doubling them could overflow); NaN and infinities stay.
double nearestHalfDegree(double celsius) {
  if (!(std::fabs(celsius) < 0x1p51)) return celsius;
  return std::floor(celsius * 2 + 0.5) / 2;
}

}  // namespace

Error Temperature::decode(std::string_view key, std::string_view text) {
  double number = -1;
  if (!isNoReading(text)) {
    if (auto err = detail::readDecimal(text, number)) {
      return Error::New(
          fmt::format("Temperature: error parsing {}={}: {}", key, text::CutShort(text), err));
    }
  }
  value = number;
  param = key;
  return {};
}

Error Temperature::Set(std::string_view text, bool& rounded) {
  const std::string key = param;  // decode overwrites param
  if (auto err = decode(key, text)) return err;
  double nearest = nearestHalfDegree(value);
  rounded = std::isfinite(value) && nearest != value;
  value = nearest;
  return {};
}

Error Temperature::Set(std::string_view text) {
  bool rounded = false;
  return Set(text, rounded);
}

std::string Temperature::String() const {
  if (value == -1) return "N/A";
  return detail::formatOneDecimal(value);
}

std::string Temperature::setUrlValues() const { return param + "=" + String(); }

}  // namespace daikin

#pragma once

#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin {

// An amount of energy in kilowatt-hours; -1 stands for "no reading".
struct KWattHours {
  double value = 0;
  std::string param;
  // False for a unit that keeps no such count (an AirBase unit), which is
  // shown as "N/A" rather than as a number.
  bool reported = true;

  // Reads a decimal number text; "-" is no reading.
  Error decode(std::string_view key, std::string_view text);
  // One decimal, also for no reading (-1.0); "N/A" where not reported.
  std::string String() const;
};

}  // namespace daikin

#pragma once

#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin {

// An amount of energy in kilowatt-hours; -1 stands for "no reading".
struct KWattHours {
  double value = 0;
  std::string param;
  // Set for a count that can be no reading of a unit (a JSON unit's
  // negative one): shown as "N/A", where a classic "-" shows as -1.0.
  bool impossible = false;

  // Reads a decimal number text; "-" is no reading.
  Error decode(std::string_view key, std::string_view text);
  // One decimal, also for no reading (-1.0); "N/A" where impossible.
  std::string String() const;
};

}  // namespace daikin

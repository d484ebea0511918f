#pragma once

#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin {

// A temperature in degrees Celsius with the reply key it came from; -1 stands
// for "no reading".
struct Temperature {
  double value = 0;
  std::string param;

  // Reads a decimal number text; "--", "-" and "M" are no reading.
  Error decode(std::string_view key, std::string_view text);
  // decode under the key already held, to the nearest half degree (a tie
  // rounds up): units take whole and half degrees and ignore other targets.
  // `rounded` tells whether that changed the number read.
  Error Set(std::string_view text, bool& rounded);
  Error Set(std::string_view text);
  // One decimal ("22.0"), or "N/A" for no reading.
  std::string String() const;
  std::string setUrlValues() const;
};

}  // namespace daikin

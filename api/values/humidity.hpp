#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin {

// A relative humidity in percent with the reply key it came from; -1 stands
// for "no reading".
struct Humidity {
  std::int32_t value = 0;
  std::string param;

  // Reads an integer text, kept in its low 32 bits; "--" and "-" are no reading.
  Error decode(std::string_view key, std::string_view text);
  // Decimal, or "N/A" for no reading.
  std::string String() const;
  std::string setUrlValues() const;
};

}  // namespace daikin

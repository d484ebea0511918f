#pragma once

#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin {

// A firmware version, sent with "_" between its parts (1_2_54 is 1.2.54).
struct Version {
  std::string value;
  std::string param;

  Error decode(std::string_view key, std::string_view text);
  std::string String() const { return value; }
};

}  // namespace daikin

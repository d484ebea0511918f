#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api/error.hpp"

namespace daikin {

// Power code to display name.
extern const std::unordered_map<std::int64_t, std::string> powerMap;

// Whether the unit is switched on (1) or off (0).
struct Power {
  std::int64_t value = 0;

  // Takes exactly "0" or "1".
  Error decode(std::string_view text);
  std::string String() const;
  std::string setUrlValues() const;
};

}  // namespace daikin

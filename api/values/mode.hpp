#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api/error.hpp"

namespace daikin {

// Operating mode code to display name.
extern const std::unordered_map<std::int64_t, std::string> modeMap;

// The operating mode (cool, heat, ...).
struct Mode {
  std::int64_t value = 0;

  // Takes an integer text naming a code of modeMap.
  Error Decode(std::string_view text);
  std::string String() const;
  std::string setUrlValues() const;
};

}  // namespace daikin

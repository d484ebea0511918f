#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api/error.hpp"

namespace daikin {

// Fan direction (louvre) code to display name.
extern const std::unordered_map<std::int64_t, std::string> fanDirMap;

// The louvre setting.
struct FanDir {
  std::int64_t value = 0;

  // Takes an integer text naming a code of fanDirMap.
  Error decode(std::string_view text);
  std::string String() const;
  std::string setUrlValues() const;
};

}  // namespace daikin

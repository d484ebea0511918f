#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "api/error.hpp"

namespace daikin {

// Fan rate code text to display name.
extern const std::unordered_map<std::string, std::string> fanMap;

// The fan rate, kept as the code text the unit sent.
struct Fan {
  std::string value;

  // Takes a code of fanMap exactly as written there.
  Error Decode(std::string_view text);
  std::string String() const;
  std::string setUrlValues() const;
};

}  // namespace daikin

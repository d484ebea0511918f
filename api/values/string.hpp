#pragma once

#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin {

// A reply text kept as it came. Its display form is Text(): C++ keeps the
// name String for the type itself.
struct String {
  std::string value;
  std::string param;

  Error decode(std::string_view key, std::string_view text);
  std::string Text() const { return value; }
};

}  // namespace daikin

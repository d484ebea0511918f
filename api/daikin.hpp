#pragma once

#include <string>

#include "api/error.hpp"

namespace daikin {

// One air-conditioner unit: its address and the records read from it.
class Daikin {
 public:
  explicit Daikin(std::string address);

  std::string Address;
};

}  // namespace daikin

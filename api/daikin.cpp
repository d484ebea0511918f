#include "api/daikin.hpp"

#include <utility>

namespace daikin {

Daikin::Daikin(std::string address) : Address(std::move(address)) {}

}  // namespace daikin

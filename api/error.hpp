#pragma once

#include "pkg/error/error.hpp"

namespace daikin {
using Error = brisko::Error;
}  // namespace daikin

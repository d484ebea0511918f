#pragma once

#include <cstring>
#include <string>

#include "pkg/text/case.hpp"

namespace brisko {

// The system's words for an errno value as the tool prints them, in lower
// case like every other reason it gives ("no such file or directory").
inline std::string SystemReason(int errnum) { return text::LowerCase(std::strerror(errnum)); }

}  // namespace brisko

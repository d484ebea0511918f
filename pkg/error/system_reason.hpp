#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace brisko {

// The system's words for an errno value as the tool prints them, in lower
// case like every other reason it gives ("no such file or directory").
inline std::string SystemReason(int errnum) {
  std::string reason = std::strerror(errnum);
  for (char& c : reason) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return reason;
}

}  // namespace brisko

#pragma once

#include <string>
#include <vector>

namespace support {

// Words in brackets, so that empty words and blanks show in a failure.
inline std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += "[" + w + "]";
  return out;
}

}  // namespace support

#pragma once

#include <cctype>
#include <string>

namespace text {

// The text with its ASCII capitals in lower case, as the tool words the
// reasons that libraries and the system give ("Connection refused").
inline std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace text

#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace text {

// The letter in lower case where it is an ASCII capital; any other byte as
// it is, whatever the locale says.
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with its ASCII capitals in lower case, as the tool words the
// reasons that libraries and the system give ("Connection refused").
inline std::string LowerCase(std::string s) {
  for (char& c : s) c = AsciiLower(c);
  return s;
}

// Whether the texts are the same but for the case of ASCII letters: the one
// comparison of names and codes that units and users write in either case.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace text

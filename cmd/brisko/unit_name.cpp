#include "cmd/brisko/unit_name.hpp"

#include <algorithm>

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameName(std::string_view asked, std::string_view name) {
  return std::equal(asked.begin(), asked.end(), name.begin(), name.end(),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

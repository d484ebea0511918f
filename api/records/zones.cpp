#include "api/records/zones.hpp"

#include <algorithm>

namespace daikin {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool Zone::Named(std::string_view name) const {
  return std::equal(Name.begin(), Name.end(), name.begin(), name.end(),
                    [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

std::string Zones::String() const {
  if (InUse.empty()) return "";
  std::string text = "Zones: ";
  for (const Zone& zone : InUse) {
    if (&zone != &InUse.front()) text += ", ";
    text += zone.Name;
    text += zone.On ? " on" : " off";
  }
  return text;
}

std::vector<std::string> Zones::Lines() const {
  if (InUse.empty()) return {};
  return {String()};
}

}  // namespace daikin

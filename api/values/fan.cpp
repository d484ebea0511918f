#include "api/values/fan.hpp"

#include <fmt/format.h>

namespace daikin {

// The codes 3 to 7 are the five fan steps.
const std::unordered_map<std::string, std::string> fanMap = {
    {"A", "Auto"}, {"B", "Silent"}, {"3", "1"}, {"4", "2"}, {"5", "3"}, {"6", "4"}, {"7", "5"},
};

Error Fan::Decode(std::string_view text) {
  if (!fanMap.contains(std::string(text))) {
    return Error::New(fmt::format("unknown fan value: {}", text));
  }
  value = text;
  return {};
}

std::string Fan::String() const {
  if (auto it = fanMap.find(value); it != fanMap.end()) return it->second;
  return fmt::format("Unknown Fan [{}]", value);
}

std::string Fan::setUrlValues() const { return "f_rate=" + value; }

}  // namespace daikin

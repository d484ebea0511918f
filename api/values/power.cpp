#include "api/values/power.hpp"

#include <fmt/format.h>

namespace daikin {

const std::unordered_map<std::int64_t, std::string> powerMap = {
    {0, "Off"},
    {1, "On"},
};

Error Power::decode(std::string_view text) {
  // Compared as text, not read as a number: "01" and "+1" are no power codes.
  if (text == "0") {
    value = 0;
  } else if (text == "1") {
    value = 1;
  } else {
    return Error::New(fmt::format("unknown pwr value: {}", text));
  }
  return {};
}

std::string Power::String() const {
  if (auto it = powerMap.find(value); it != powerMap.end()) return it->second;
  return fmt::format("Unknown Power [{}]", value);
}

std::string Power::setUrlValues() const { return fmt::format("pow={}", value); }

}  // namespace daikin

#include "api/values/mode.hpp"

#include <fmt/format.h>

#include "api/values/numbers.hpp"

namespace daikin {

const std::unordered_map<std::int64_t, std::string> modeMap = {
    {0, "Auto"}, {1, "Auto (1)"}, {2, "Dehumidify"}, {3, "Cool"},
    {4, "Heat"}, {6, "Fan"},      {7, "Auto (7)"},
};

Error Mode::Decode(std::string_view text) {
  std::int64_t code = 0;
  if (auto err = detail::readInteger(text, code)) {
    return Error::New(fmt::format("invalid mode value: {} (err={})", text, err));
  }
  if (!modeMap.contains(code)) return Error::New(fmt::format("unknown mode value: {}", text));
  value = code;
  return {};
}

std::string Mode::String() const {
  if (auto it = modeMap.find(value); it != modeMap.end()) return it->second;
  return fmt::format("Unknown Mode [{}]", value);
}

std::string Mode::setUrlValues() const { return fmt::format("mode={}", value); }

}  // namespace daikin

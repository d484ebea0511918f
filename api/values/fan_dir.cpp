#include "api/values/fan_dir.hpp"

#include <fmt/format.h>

#include "api/values/numbers.hpp"

namespace daikin {

const std::unordered_map<std::int64_t, std::string> fanDirMap = {
    {0, "Stopped"},
    {1, "Vertical"},
    {2, "Horizontal"},
    {3, "Both"},
};

Error FanDir::decode(std::string_view text) {
  std::int64_t code = 0;
  if (auto err = detail::readInteger(text, code)) {
    return Error::New(fmt::format("invalid f_dir value: {} (err={})", text, err));
  }
  if (!fanDirMap.contains(code)) return Error::New(fmt::format("unknown f_dir value: {}", text));
  value = code;
  return {};
}

std::string FanDir::String() const {
  if (auto it = fanDirMap.find(value); it != fanDirMap.end()) return it->second;
  return fmt::format("Unknown FanDir [{}]", value);
}

std::string FanDir::setUrlValues() const { return fmt::format("f_dir={}", value); }

}  // namespace daikin

#pragma once

#include <cstdint>
#include <string_view>

#include "api/error.hpp"
#include "api/values/code.hpp"

namespace daikin {

// Power code to display name.
extern const CodeNames<std::int64_t> powerMap;

struct PowerCodes {
  using Code = std::int64_t;
  static const CodeNames<Code>& names() { return powerMap; }
  // Compared as text, not read as a number: "01" and "+1" are no power codes.
  static constexpr CodeText kText = CodeText::kExact;
  static constexpr std::string_view kWord = "pwr";
  static constexpr std::string_view kType = "Power";
  static constexpr std::string_view kKey = "pow";
};

// Whether the unit is switched on (1) or off (0).
struct Power : CodedValue<PowerCodes> {
  // Takes exactly "0" or "1".
  Error decode(std::string_view text) { return read(text); }
};

}  // namespace daikin

#pragma once

#include <string>
#include <string_view>

#include "api/error.hpp"
#include "api/values/code.hpp"

namespace daikin {

// The fan rates' code texts with their names.
extern const CodeNames<std::string> fanMap;

struct FanCodes {
  using Code = std::string;
  static const CodeNames<Code>& names() { return fanMap; }
  static constexpr CodeText kText = CodeText::kExact;
  static constexpr std::string_view kWord = "fan";
  static constexpr std::string_view kType = "Fan";
  static constexpr std::string_view kKey = "f_rate";
};

// The fan rate, kept as the code text the unit sent.
struct Fan : CodedValue<FanCodes> {
  // Takes a code of fanMap exactly as written there.
  Error Decode(std::string_view text) { return read(text); }
};

}  // namespace daikin

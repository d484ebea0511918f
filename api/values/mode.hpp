#pragma once

#include <cstdint>
#include <string_view>

#include "api/error.hpp"
#include "api/values/code.hpp"

namespace daikin {

// The operating modes' codes with their names.
extern const CodeNames<std::int64_t> modeMap;

struct ModeCodes {
  using Code = std::int64_t;
  static const CodeNames<Code>& names() { return modeMap; }
  static constexpr CodeText kText = CodeText::kInteger;
  static constexpr std::string_view kWord = "mode";
  static constexpr std::string_view kType = "Mode";
  static constexpr std::string_view kKey = "mode";
};

// The operating mode (cool, heat, ...).
struct Mode : CodedValue<ModeCodes> {
  // Takes an integer text naming a code of modeMap.
  Error Decode(std::string_view text) { return read(text); }
};

}  // namespace daikin

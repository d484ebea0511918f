#pragma once

#include <cstdint>
#include <string_view>

#include "api/error.hpp"
#include "api/values/code.hpp"

namespace daikin {

// Fan direction (louvre) code to display name.
extern const CodeNames<std::int64_t> fanDirMap;

struct FanDirCodes {
  using Code = std::int64_t;
  static const CodeNames<Code>& names() { return fanDirMap; }
  static constexpr CodeText kText = CodeText::kInteger;
  static constexpr std::string_view kWord = "f_dir";
  static constexpr std::string_view kType = "FanDir";
  static constexpr std::string_view kKey = "f_dir";
};

// The louvre setting.
struct FanDir : CodedValue<FanDirCodes> {
  // Takes an integer text naming a code of fanDirMap.
  Error decode(std::string_view text) { return read(text); }
};

}  // namespace daikin

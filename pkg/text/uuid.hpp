#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

// 32 hex digits, with or without the dashes of 8-4-4-4-12, as the 32
// lower-case digits; nothing for any other text.
std::optional<std::string> NormalizedUuid(std::string_view text);

}  // namespace text

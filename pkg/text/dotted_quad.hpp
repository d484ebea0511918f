#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

// An IPv4 address written as exactly four decimal parts of 0 to 255, without
// leading zeros (which the C library would read as octal); nothing for any
// other text, shorthand such as "10.1" among it.
std::optional<std::array<std::uint8_t, 4>> ParseDottedQuad(std::string_view text);

}  // namespace text

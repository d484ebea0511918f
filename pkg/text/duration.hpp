#pragma once

#include <chrono>
#include <string_view>

#include "pkg/error/error.hpp"

namespace text {

// The longest duration read: far beyond any use, and short enough that a
// clock's time point plus it cannot overflow.
inline constexpr std::chrono::hours kLongestDuration{8760};

// Reads a duration as Go writes one: one or more numbers, each with an
// optional fraction and a unit h, m, s or ms, summed ("30s", "5m", "1h30m",
// "1.5h", "250ms"); whole milliseconds, a fraction of one dropped. Refuses
// any other text, a sign, and sums past kLongestDuration; the reason says
// which.
brisko::Error ParseDuration(std::string_view text, std::chrono::milliseconds& out);

}  // namespace text

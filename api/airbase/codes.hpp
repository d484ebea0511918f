#pragma once

// An AirBase unit's own mode and fan codes beside the classic codes they
// are shown and set as.

#include <cstdint>
#include <optional>
#include <string_view>

#include "api/error.hpp"

namespace daikin::airbase {

// AirBase modes: 0 fan, 1 heat, 2 cool, 3 auto, 7 dry.
inline constexpr std::int64_t kModeDry = 7;

// The classic mode an AirBase mode is shown as (fan 6, heat 4, cool 3,
// auto 0, dry 2); none for a code that is no AirBase mode.
std::optional<std::int64_t> classicMode(std::int64_t airbase);
// The AirBase mode a classic mode is written as; the three classic autos
// (0, 1, 7) are all the one auto.
std::optional<std::int64_t> airbaseMode(std::int64_t classic);

// The classic fan code an AirBase fan is shown as: "A" when f_auto is set or
// f_rate is 0, else f_rate 1 to 5 as "3" to "7" (low 1, mid 3, high 5 shown
// as the classic steps 1, 3 and 5); none for another rate.
std::optional<std::string_view> classicFan(std::int64_t rate, bool automatic);
// The f_rate a manual classic fan code is written as: "3", "5", "7" are
// low, mid and high (1, 3, 5); none for the codes an AirBase unit lacks.
std::optional<std::int64_t> airbaseRate(std::string_view classic);

// The numbers and flags of their replies, each named by its key in a
// refusal: an integer text ("invalid mode value: x (err=...)"), and "0" or
// "1" ("unknown f_auto value: 2").
Error readNumber(std::string_view key, std::string_view text, std::optional<std::int64_t>& out);
Error readFlag(std::string_view key, std::string_view text, std::optional<bool>& out);

}  // namespace daikin::airbase

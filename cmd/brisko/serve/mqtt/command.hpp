#pragma once

// A command message read into the library's switch request: the JSON
// object of <base>/<id>/set, or the plain payload of one of Home
// Assistant's climate topics. What it does not name stays as the unit has
// it. Outside input: bounded in bytes and depth, every value checked
// before the switch sees it; the switch then fits it to the unit.

#include <cstddef>
#include <string_view>

#include "api/switch.hpp"
#include "cmd/brisko/serve/mqtt/topics.hpp"
#include "pkg/error/error.hpp"

namespace serve::mqtt {

// What the service reads of a message: a longer payload is refused unread.
inline constexpr std::size_t kMaxPayloadBytes = 16 * 1024;
// The target temperatures the climate entity offers: the widest of the
// units' own ranges (10 to 32 in heat and fan, 18 to 32 in cool), each of
// which the unit checks itself.
inline constexpr double kLeastTarget = 10;
inline constexpr double kMostTarget = 32;
// A payload nests no deeper than this ({"zones": {...}} is 2).
inline constexpr int kMaxCommandDepth = 2;
inline constexpr std::size_t kMaxZonesInCommand = 16;

// The request, or why the payload asks for nothing that can be written
// (the reason names the field: "mode \"Turbo\" is none of ...").
brisko::Error ParseCommand(CommandTopic topic, std::string_view payload,
                           daikin::SwitchRequest& out);

}  // namespace serve::mqtt

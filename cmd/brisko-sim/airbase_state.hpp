#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace sim {

// A unit with an AirBase adapter (--protocol airbase) sends and takes its
// fan as a rate with flags; these are kept per mode, by the memory slot of
// the classic mode the unit's mode stands for (ControlSettings::MemorySlot).
struct AirBaseFan {
  int rate = 3;  // 1 low, 3 mid, 5 high; 0 auto
  bool automatic = false;
  bool airside = false;

  bool operator==(const AirBaseFan&) const = default;
};

// A zone controller's zones: a unit sends kZoneSlots names, "-" for a slot
// not in use.
inline constexpr std::size_t kZoneSlots = 8;

struct AirBaseState {
  std::array<AirBaseFan, 8> fans{};
  std::vector<std::string> zones;  // the names in use, in order
  std::array<bool, kZoneSlots> zone_on = {true, true, true, true, true, true, true, true};
};

}  // namespace sim

#pragma once

#include <array>
#include <string>

#include "cmd/brisko-sim/query.hpp"

namespace sim {

// Operating modes by their codes; 5 is no mode.
inline constexpr int kModeAuto = 0;
inline constexpr int kModeAuto1 = 1;
inline constexpr int kModeDehumidify = 2;
inline constexpr int kModeCool = 3;
inline constexpr int kModeHeat = 4;
inline constexpr int kModeFan = 6;
inline constexpr int kModeAuto7 = 7;

// Units keep the last target temperature, humidity, fan rate and louvre
// setting of each mode and bring them back when the mode is chosen again.
struct ModeMemory {
  int temp_tenths = 250;
  int humidity = 0;
  std::string fan = "A";
  int fan_dir = 0;
  // Where a JSON unit's vertical and horizontal louvre stand while they do
  // not swing: 0, or the position a client set (a first byte such as 17).
  int vertical_position = 0;
  int horizontal_position = 0;

  bool operator==(const ModeMemory&) const = default;
};

// A unit's control settings. The current target values are those of the
// current mode's memory.
struct ControlSettings {
  int power = 1;
  int mode = kModeCool;
  // Indexed by mode code; auto (0) shares the memory of auto (1).
  std::array<ModeMemory, 8> memory = defaultMemory();

  const ModeMemory& Current() const { return memory[MemorySlot(mode)]; }
  static size_t MemorySlot(int mode);

  bool operator==(const ControlSettings&) const = default;

 private:
  static std::array<ModeMemory, 8> defaultMemory();
};

// Fan mode has neither target temperature nor humidity, dehumidify has no
// target temperature; the others have no target humidity.
bool HasTargetTemperature(int mode);
bool HasTargetHumidity(int mode);
bool IsAutoMode(int mode);
// The target temperatures a mode takes, in tenths of a degree.
struct TargetRange {
  int low_tenths;
  int high_tenths;
};
TargetRange TargetRangeOf(int mode);
// Whether the mode takes this target temperature, in tenths of a degree.
bool AcceptsTarget(int mode, int tenths);

enum class Missing {
  kRefuse,  // a set_control_info without pow, mode or stemp is refused
  kKeep,    // a key left out keeps its current (or remembered) value
};

// Checks a set_control_info query as a unit does and applies it only when
// every value is acceptable. False: refused, settings unchanged.
bool ApplyControl(ControlSettings& settings, const Query& query, Missing missing);

}  // namespace sim

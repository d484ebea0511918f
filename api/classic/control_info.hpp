#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/classic/reply.hpp"
#include "api/error.hpp"
#include "api/values/fan.hpp"
#include "api/values/fan_dir.hpp"
#include "api/values/humidity.hpp"
#include "api/values/mode.hpp"
#include "api/values/power.hpp"
#include "api/values/temperature.hpp"

namespace daikin {

// The settings a unit remembers for one mode (dt3, dh3, dfr3 and dfd3 for
// cool), each as the unit wrote it; a key the reply lacked stays empty.
struct ModeMemory {
  std::optional<std::string> Temperature;  // dt<mode>
  std::optional<std::string> Humidity;     // dh<mode>
  std::optional<std::string> Fan;          // dfr<mode>
  std::optional<std::string> FanDir;       // dfd<mode>

  bool operator==(const ModeMemory&) const = default;
};

// What switching on asks for; an empty text leaves its setting as read.
struct ControlChanges {
  std::string_view Temperature;
  std::string_view Mode;
  std::string_view Fan;
};

// A unit's control settings, read from /aircon/get_control_info and written
// back to /aircon/set_control_info.
struct ControlInfo {
  daikin::Power Power;
  daikin::Mode Mode;
  daikin::Fan Fan;
  daikin::FanDir FanDir;
  daikin::Temperature Temperature;
  daikin::Humidity Humidity;
  // Each mode's memory, by mode code.
  std::map<std::int64_t, ModeMemory> Memories;
  // The memory that a change of mode brought back: written in place of the
  // values of the fields it holds.
  ModeMemory Recalled;

  Error populate(const ReplyMap& reply);
  // Decodes the changes that are not empty, in the order temperature, mode,
  // fan, and stops at the first refusal. A mode other than the one held
  // brings back the new mode's memory for every setting that the changes
  // leave alone, as the unit's own remote does.
  Error Apply(const ControlChanges& changes);
  // The record's display lines, without line feeds; String() joins them
  // with line feeds.
  std::vector<std::string> Lines() const;
  std::string String() const;
  // The query text that writes these settings back.
  std::string urlValues() const;
};

}  // namespace daikin

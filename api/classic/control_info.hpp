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

// One flag for each of the six settings of a control record.
struct ControlFields {
  bool Power = false;
  bool Mode = false;
  bool Fan = false;
  bool FanDir = false;
  bool Temperature = false;
  bool Humidity = false;

  bool operator==(const ControlFields&) const = default;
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
  // The settings the unit reported, and those a change set since: a write
  // sends these and no others, so that a unit never gets a key it did not
  // send (units without a fan rate send no f_rate, and refuse one).
  ControlFields Known;

  Error populate(const ReplyMap& reply);
  // Decodes the changes that are not empty, in the order temperature, mode,
  // fan, and stops at the first refusal; the temperature is taken to the
  // nearest half degree (Temperature::Set). A mode other than the one held
  // brings back the new mode's memory for every setting that the changes
  // leave alone, as the unit's own remote does.
  Error Apply(const ControlChanges& changes);
  // The record's display lines, without line feeds; String() joins them
  // with line feeds.
  std::vector<std::string> Lines() const;
  std::string String() const;
  // Fails unless the unit reported its power and its mode: without them the
  // record is no basis for a write.
  Error checkWritable() const;
  // The query text that writes these settings back; `withLpw` adds the
  // empty lpw= that units whose basic_info says lpw_flag=1 want last.
  Error urlValues(bool withLpw, std::string& out) const;
};

}  // namespace daikin

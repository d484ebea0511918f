#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/records/basic_info.hpp"
#include "api/records/boxed.hpp"
#include "api/records/control_info.hpp"
#include "api/records/energy_history.hpp"
#include "api/records/power_info.hpp"
#include "api/records/sensor_info.hpp"
#include "api/records/zones.hpp"

namespace daikin {

// The records read from a unit, each absent until read, and without room
// until then: the four every kind of unit fills, and the zones of a unit
// that has them. What a kind reads besides, to write these back, it keeps
// to itself.
struct Records {
  Boxed<daikin::BasicInfo> BasicInfo;
  Boxed<daikin::ControlInfo> ControlInfo;
  Boxed<daikin::SensorInfo> SensorInfo;
  Boxed<daikin::PowerInfo> PowerInfo;
  // The zones of a unit with a zone controller; absent for a unit without.
  Boxed<daikin::Zones> Zones;
  // The days and months of energy the unit keeps, where a read asked for
  // them; no part of the status block.
  Boxed<daikin::EnergyHistory> EnergyHistory;

  // The present records' texts in the order identity, control settings,
  // sensors, energy, each followed by a line feed, and a "Zones:" line for a
  // unit with zones in use.
  std::string String() const;
  // The same as lines without line feeds: a unit's own texts may hold line
  // feeds, which a terminal must not take for the lines of the block.
  std::vector<std::string> Lines() const;
};

// How much of its energy history a read asks of a unit: none, the year
// reply alone (this year's and last year's months), or also the days and
// the unit's date.
enum class HistorySpan { kNone, kYear, kAll };

// Which records one read asks for; they are read in this order.
struct RecordSet {
  bool Identity = false;
  bool Control = false;
  bool Sensors = false;
  bool Energy = false;
  bool Zones = false;  // asks nothing of a kind of unit without zones
  HistorySpan History = HistorySpan::kNone;

  // What the status block shows.
  static constexpr RecordSet All() { return {true, true, true, true, true}; }
};

}  // namespace daikin

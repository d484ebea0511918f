#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "cmd/brisko-sim/airbase_state.hpp"
#include "cmd/brisko-sim/calendar.hpp"
#include "cmd/brisko-sim/climate.hpp"
#include "cmd/brisko-sim/control.hpp"
#include "cmd/brisko-sim/features.hpp"

namespace sim {

// Which local interface the unit serves: the classic key=value endpoints,
// the JSON of the newer firmware at /dsiot/multireq, the classic endpoints
// over HTTPS behind a key (secure), or an AirBase adapter's key=value
// endpoints under /skyfi.
enum class Protocol { kClassic, kDsiot, kSecure, kAirBase };

// Who the unit says it is, in the forms it sends.
struct Identity {
  std::string name = "Living room";  // sent percent-encoded
  std::string firmware = "1_14_88";  // "_" between the parts, as units send it
  std::string revision = "4F2A9C1";
  std::string mac;  // twelve upper-case hex digits
  Protocol protocol = Protocol::kClassic;
};

// The simulated unit: identity, control settings, the climate they act on,
// and the clock it keeps.
class Unit {
 public:
  Unit(Identity identity, ControlSettings settings, uint64_t seed, int minute_of_day,
       bool placeholders);

  // Brings the unit up to this long after its start: its clock, and the
  // climate and the special modes minute by minute; a long gap (a suspended
  // host) is cut to two days of the climate, and the clock still moves on
  // by all of it.
  void AdvanceTo(std::chrono::seconds since_start);
  // The minutes after the start that the climate has come to.
  int64_t Minute() const { return minutes_done_; }
  // Sets the date and time the unit shows now, which move on from there;
  // until then it is a fixed day at the minute of the day it started at.
  void SetClock(const LocalTime& now);
  // What the climate booked on a day it has left behind; none for a day it
  // did not run through, or one more than two years ago.
  std::optional<EnergyTotals> BookedDay(std::chrono::sys_days day) const;

  const Identity& identity() const { return identity_; }
  const ControlSettings& settings() const { return settings_; }
  ControlSettings& settings() { return settings_; }
  // What only an AirBase unit has: its fans' flags and its zones.
  const AirBaseState& airbase() const { return airbase_; }
  AirBaseState& airbase() { return airbase_; }
  const Climate& climate() const { return climate_; }
  const Model& model() const { return model_; }
  void SetModel(const Model& model) { model_ = model; }
  const FeatureState& features() const { return features_; }
  FeatureState& features() { return features_; }
  const LocalTime& clock() const { return clock_; }
  // Whether the unit knows the time (--clock, notify_date_time).
  ClockState clockState() const { return clock_state_; }
  void SetClockState(ClockState state) { clock_state_ = state; }
  // What the readings and the energy history are made from.
  uint64_t seed() const { return seed_; }
  // Whether replies carry the placeholders real units send ("-", "--", "M").
  bool placeholders() const { return placeholders_; }

 private:
  Identity identity_;
  ControlSettings settings_;
  AirBaseState airbase_;
  Climate climate_;
  Model model_;
  FeatureState features_;
  uint64_t seed_;
  // The clock is its start and the time run since, so that a day's energy
  // is booked under the date the clock showed.
  std::chrono::local_seconds clock_start_;
  std::chrono::seconds since_start_{0};
  LocalTime clock_;
  std::map<std::chrono::sys_days, EnergyTotals> booked_;
  ClockState clock_state_ = ClockState::kSet;
  bool placeholders_;
  int64_t minutes_done_ = 0;
};

}  // namespace sim

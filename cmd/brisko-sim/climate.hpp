#pragma once

#include <array>
#include <cstdint>

#include "cmd/brisko-sim/control.hpp"
#include "cmd/brisko-sim/random.hpp"

namespace sim {

// Energy used in a span of time, in tenths of a kilowatt-hour as units book
// it.
struct EnergyTotals {
  int heat = 0;
  int cool = 0;

  int Total() const { return heat + cool; }
  EnergyTotals& operator+=(const EnergyTotals& other);
};

// Energy of one day by hour, in tenths of a kilowatt-hour.
struct DayEnergy {
  std::array<int, 24> heat{};
  std::array<int, 24> cool{};

  EnergyTotals Totals() const;
};

// The room and the weather around a unit, moved on one simulated minute at a
// time. Everything random comes from the seed.
class Climate {
 public:
  Climate(uint64_t seed, int minute_of_day);

  // One minute under these settings: temperatures, humidity, compressor and
  // energy follow; at midnight today becomes yesterday.
  void Step(const ControlSettings& settings);

  // Inside to 0.5 degrees and outside to whole degrees, as units report them.
  int InsideTenths() const;
  int OutsideTenths() const;
  int Humidity() const;
  int CompressorHz() const { return compressor_hz_; }
  // The power drawn now in tenths of a kW, as the energy is booked: at
  // least 1 on or off, as units report their standby.
  int PowerTenthsOfKw(const ControlSettings& settings) const;
  int MinuteOfDay() const { return minute_of_day_; }
  // Minutes switched on since midnight.
  int RuntimeMinutesToday() const { return runtime_minutes_; }
  const DayEnergy& Today() const { return today_; }
  const DayEnergy& Yesterday() const { return yesterday_; }

 private:
  double outside() const;
  void fillHistory();

  Random random_;
  int minute_of_day_;
  double outside_mean_;
  double outside_wander_ = 0;
  double inside_;
  double ambient_humidity_;
  double humidity_;
  int compressor_hz_ = 0;
  double unbooked_tenths_ = 0;
  int runtime_minutes_ = 0;
  DayEnergy today_;
  DayEnergy yesterday_;
};

}  // namespace sim

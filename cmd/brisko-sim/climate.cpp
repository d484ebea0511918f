#include "cmd/brisko-sim/climate.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace sim {
namespace {

constexpr int kMinutesPerDay = 24 * 60;

// How likely a unit runs in a given hour of an ordinary day.
double usageLikelihood(int hour) {
  if (hour >= 17 && hour <= 22) return 0.8;
  if (hour >= 6 && hour <= 8) return 0.5;
  if (hour >= 23 || hour <= 5) return 0.2;
  return 0.35;
}

enum class Demand { kNone, kCool, kHeat };

// What a running unit uses in a minute, in tenths of a kWh: the fan's
// share and the compressor's.
double tenthsOfKwhPerMinute(int compressor_hz) { return compressor_hz * 0.0025 + 0.005; }

}  // namespace

EnergyTotals& EnergyTotals::operator+=(const EnergyTotals& other) {
  heat += other.heat;
  cool += other.cool;
  return *this;
}

EnergyTotals DayEnergy::Totals() const {
  return {std::accumulate(heat.begin(), heat.end(), 0),
          std::accumulate(cool.begin(), cool.end(), 0)};
}

Climate::Climate(uint64_t seed, int minute_of_day)
    : random_(seed), minute_of_day_(std::clamp(minute_of_day, 0, kMinutesPerDay - 1)) {
  outside_mean_ = random_.Uniform(-2, 30);
  inside_ = 21 + (outside_mean_ - 18) * 0.25 + random_.Uniform(-1, 1);
  ambient_humidity_ = random_.Uniform(38, 62);
  humidity_ = ambient_humidity_ + random_.Uniform(-3, 3);
  fillHistory();
}

// Yesterday, and today up to the current hour, as a unit used in this season
// would have recorded them.
void Climate::fillHistory() {
  bool cooling_season = outside_mean_ > 20;
  bool heating_season = outside_mean_ < 14;
  auto fill = [&](DayEnergy& day, int hours) {
    for (int hour = 0; hour < hours; ++hour) {
      if (random_.Uniform(0, 1) >= usageLikelihood(hour)) continue;
      int tenths = 1 + static_cast<int>(random_.Next() % 6);
      bool cool = cooling_season || (!heating_season && random_.Next() % 2 == 0);
      auto& bucket = cool ? day.cool : day.heat;
      bucket[static_cast<size_t>(hour)] = tenths;
    }
  };
  fill(yesterday_, 24);
  fill(today_, minute_of_day_ / 60);
  // A booked hour was spent running, the more of it the more it used.
  for (size_t hour = 0; hour < 24; ++hour) {
    int tenths = today_.heat[hour] + today_.cool[hour];
    if (tenths > 0) runtime_minutes_ += std::min(60, 20 + 10 * tenths);
  }
}

double Climate::outside() const {
  double hour = minute_of_day_ / 60.0;
  // Coldest before dawn, warmest mid-afternoon.
  return outside_mean_ + 4 * std::cos(2 * std::numbers::pi * (hour - 15) / 24) + outside_wander_;
}

void Climate::Step(const ControlSettings& settings) {
  if (++minute_of_day_ == kMinutesPerDay) {
    minute_of_day_ = 0;
    yesterday_ = today_;
    today_ = {};
    runtime_minutes_ = 0;
  }
  outside_wander_ = std::clamp(outside_wander_ + random_.Uniform(-0.05, 0.05), -1.5, 1.5);

  bool on = settings.power == 1;
  int mode = settings.mode;
  double target = settings.Current().temp_tenths / 10.0;
  double gap = inside_ - target;
  Demand demand = Demand::kNone;
  if (on && (mode == kModeCool || mode == kModeAuto || mode == kModeAuto1 || mode == kModeAuto7) &&
      gap > 0.2) {
    demand = Demand::kCool;
  } else if (on &&
             (mode == kModeHeat || mode == kModeAuto || mode == kModeAuto1 || mode == kModeAuto7) &&
             gap < -0.2) {
    demand = Demand::kHeat;
  }
  bool drying = on && mode == kModeDehumidify;

  if (demand != Demand::kNone) {
    compressor_hz_ = std::clamp(static_cast<int>(std::lround(20 + 12 * std::abs(gap))), 20, 72);
    double change = std::min(std::abs(gap), 0.04 + compressor_hz_ * 0.0015);
    inside_ += demand == Demand::kCool ? -change : change;
  } else {
    compressor_hz_ = drying ? 22 : 0;
  }
  if (drying) inside_ -= 0.01;
  // The room drifts towards a mix of the weather and the house's own warmth.
  double passive = 0.55 * outside() + 0.45 * 21;
  inside_ += (passive - inside_) * 0.004;

  double humidity_target = ambient_humidity_;
  double humidity_rate = 0.01;
  if (drying) {
    humidity_target = settings.Current().humidity;
    humidity_rate = 0.03;
  } else if (demand == Demand::kCool) {
    humidity_target = ambient_humidity_ - 8;
  } else if (demand == Demand::kHeat) {
    humidity_target = ambient_humidity_ - 5;
  }
  humidity_ += (humidity_target - humidity_) * humidity_rate + random_.Uniform(-0.2, 0.2);
  humidity_ = std::clamp(humidity_, 15.0, 90.0);

  if (!on) return;
  ++runtime_minutes_;
  unbooked_tenths_ += tenthsOfKwhPerMinute(compressor_hz_);
  double whole = std::floor(unbooked_tenths_);
  unbooked_tenths_ -= whole;
  auto& bucket = demand == Demand::kHeat ? today_.heat : today_.cool;
  bucket[static_cast<size_t>(minute_of_day_ / 60)] += static_cast<int>(whole);
}

int Climate::PowerTenthsOfKw(const ControlSettings& settings) const {
  if (settings.power != 1) return 1;
  // Tenths of a kWh a minute are 60 times as many tenths of a kW.
  return std::max(1, static_cast<int>(std::lround(tenthsOfKwhPerMinute(compressor_hz_) * 60)));
}

int Climate::InsideTenths() const { return static_cast<int>(std::lround(inside_ * 2)) * 5; }
int Climate::OutsideTenths() const { return static_cast<int>(std::lround(outside())) * 10; }
int Climate::Humidity() const { return static_cast<int>(std::lround(humidity_)); }

}  // namespace sim

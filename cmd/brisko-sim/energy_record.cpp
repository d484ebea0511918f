#include "cmd/brisko-sim/energy_record.hpp"

#include <algorithm>
#include <array>

#include "cmd/brisko-sim/random.hpp"

namespace sim {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

enum class Season { kCooling, kHeating, kBetween };

Season seasonOf(std::chrono::month month) {
  unsigned m = static_cast<unsigned>(month);
  if (m >= 6 && m <= 9) return Season::kCooling;
  if (m >= 11 || m <= 3) return Season::kHeating;
  return Season::kBetween;
}

// Tenths on a day the unit ran, else none.
int tenthsIf(Random& random, double likelihood, int most) {
  if (random.Uniform(0, 1) >= likelihood) return 0;
  return 1 + static_cast<int>(random.Next() % static_cast<uint64_t>(most));
}

}  // namespace

EnergyTotals RecordedDay(uint64_t seed, sys_days day) {
  auto number = static_cast<uint64_t>(day.time_since_epoch().count());
  Random random(seed ^ 0x656e65726779ULL ^ (number * 0x9e3779b97f4a7c15ULL));
  EnergyTotals totals;
  switch (seasonOf(std::chrono::year_month_day(day).month())) {
    case Season::kCooling:
      totals.cool = tenthsIf(random, 0.7, 40);
      break;
    case Season::kHeating:
      totals.heat = tenthsIf(random, 0.8, 60);
      break;
    case Season::kBetween:
      totals.heat = tenthsIf(random, 0.4, 8);
      totals.cool = tenthsIf(random, 0.4, 8);
      break;
  }
  return totals;
}

EnergyTotals EnergyOfDay(const Unit& unit, int days_ago) {
  if (days_ago == 0) return unit.climate().Today().Totals();
  if (days_ago == 1) return unit.climate().Yesterday().Totals();
  sys_days day = unit.clock().Day() - days(days_ago);
  if (auto booked = unit.BookedDay(day)) return *booked;
  return RecordedDay(unit.seed(), day);
}

EnergyTotals EnergyOfMonth(const Unit& unit, std::chrono::year_month month) {
  sys_days today = unit.clock().Day();
  sys_days first = sys_days(month / std::chrono::day(1));
  sys_days last = std::min(today, sys_days(month / std::chrono::last));
  EnergyTotals totals;
  for (sys_days day = first; day <= last; day += days(1)) {
    totals += EnergyOfDay(unit, static_cast<int>((today - day).count()));
  }
  return totals;
}

}  // namespace sim

#include "cmd/brisko-sim/classic_energy.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "cmd/brisko-sim/energy_record.hpp"

namespace sim {
namespace {

using std::chrono::year_month;

std::string series(const auto& values) { return fmt::format("{}", fmt::join(values, "/")); }

int wattHours(int tenths) { return tenths * 100; }
int wholeKWattHours(int tenths) { return (tenths + 5) / 10; }

// The months of the clock's year, or of the year before, January first.
std::array<EnergyTotals, 12> monthsOfYear(const Unit& unit, int years_ago) {
  std::chrono::year year = unit.clock().date.year() - std::chrono::years(years_ago);
  std::array<EnergyTotals, 12> totals;
  for (unsigned m = 1; m <= 12; ++m) {
    totals[m - 1] = EnergyOfMonth(unit, year_month(year, std::chrono::month(m)));
  }
  return totals;
}

// While the unit does not know the time, every energy read answers
// ret=NG alone (pydaikin pull request #161).
bool withheld(const Unit& unit) { return unit.clockState() == ClockState::kUnset; }
Reply noFigures() { return Reply().Add("ret", "NG"); }

}  // namespace

Reply DayPowerReply(const Unit& unit) {
  if (withheld(unit)) return noFigures();
  const Climate& climate = unit.climate();
  Reply reply;
  reply.Add("ret", "OK")
      .Add("curr_day_heat", series(climate.Today().heat))
      .Add("prev_1day_heat", series(climate.Yesterday().heat))
      .Add("curr_day_cool", series(climate.Today().cool))
      .Add("prev_1day_cool", series(climate.Yesterday().cool));
  return reply;
}

Reply WeekPowerReply(const Unit& unit) {
  if (withheld(unit)) return noFigures();
  std::vector<int> days;
  for (int ago = 6; ago >= 0; --ago) days.push_back(wattHours(EnergyOfDay(unit, ago).Total()));
  Reply reply;
  reply.Add("ret", "OK")
      .Add("today_runtime", std::to_string(unit.climate().RuntimeMinutesToday()))
      .Add("datas", series(days));
  return reply;
}

Reply WeekPowerExReply(const Unit& unit) {
  if (withheld(unit)) return noFigures();
  std::vector<int> heat;
  std::vector<int> cool;
  for (int ago = 0; ago < 14; ++ago) {
    EnergyTotals day = EnergyOfDay(unit, ago);
    heat.push_back(day.heat);
    cool.push_back(day.cool);
  }
  Reply reply;
  reply.Add("ret", "OK")
      .Add("s_dayw", std::to_string(unit.clock().Weekday()))
      .Add("week_heat", series(heat))
      .Add("week_cool", series(cool));
  return reply;
}

Reply YearPowerReply(const Unit& unit) {
  if (withheld(unit)) return noFigures();
  std::vector<int> previous;
  for (const EnergyTotals& month : monthsOfYear(unit, 1)) {
    previous.push_back(wholeKWattHours(month.Total()));
  }
  std::vector<int> current;
  auto now = static_cast<unsigned>(unit.clock().date.month());
  std::array<EnergyTotals, 12> thisYear = monthsOfYear(unit, 0);
  for (unsigned m = 0; m < now; ++m) current.push_back(wholeKWattHours(thisYear[m].Total()));
  Reply reply;
  reply.Add("ret", "OK").Add("previous_year", series(previous)).Add("this_year", series(current));
  return reply;
}

Reply YearPowerExReply(const Unit& unit) {
  if (withheld(unit)) return noFigures();
  auto column = [](const std::array<EnergyTotals, 12>& months, int EnergyTotals::*kind) {
    std::vector<int> values;
    for (const EnergyTotals& month : months) values.push_back(month.*kind);
    return series(values);
  };
  std::array<EnergyTotals, 12> current = monthsOfYear(unit, 0);
  std::array<EnergyTotals, 12> previous = monthsOfYear(unit, 1);
  Reply reply;
  reply.Add("ret", "OK")
      .Add("curr_year_heat", column(current, &EnergyTotals::heat))
      .Add("prev_year_heat", column(previous, &EnergyTotals::heat))
      .Add("curr_year_cool", column(current, &EnergyTotals::cool))
      .Add("prev_year_cool", column(previous, &EnergyTotals::cool));
  return reply;
}

}  // namespace sim

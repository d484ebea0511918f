#include "api/records/energy_history.hpp"

#include <algorithm>

namespace daikin {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// The sum of one direction over the months; none where a month lacks it.
std::optional<std::int64_t> sumOf(const std::vector<EnergyAmounts>& months,
                                  std::optional<std::int64_t> EnergyAmounts::*direction) {
  if (months.empty()) return std::nullopt;
  std::int64_t sum = 0;
  for (const EnergyAmounts& month : months) {
    if (!(month.*direction)) return std::nullopt;
    sum += *(month.*direction);
  }
  return sum;
}

// `here` moved to the nearest day of that weekday: the unit's clock and
// this machine's may stand either side of a midnight.
year_month_day nearestOf(year_month_day here, std::chrono::weekday weekday) {
  sys_days day(here);
  auto ahead = static_cast<int>((weekday - std::chrono::weekday(day)).count());  // 0 to 6
  return year_month_day(day + days(ahead > 3 ? ahead - 7 : ahead));
}

std::vector<DatedMonth> monthsOf(const EnergySeries& series, std::chrono::year year,
                                 unsigned upTo) {
  std::vector<DatedMonth> months;
  unsigned count = std::min<unsigned>(upTo, static_cast<unsigned>(series.Periods.size()));
  for (unsigned m = 0; m < count; ++m) {
    months.push_back({year / std::chrono::month(m + 1), series.Periods[m]});
  }
  return months;
}

}  // namespace

EnergySeries EnergySeries::OfTotals(const std::vector<std::optional<std::int64_t>>& totals) {
  EnergySeries series;
  for (const auto& total : totals) series.Periods.push_back({std::nullopt, std::nullopt, total});
  return series;
}

EnergyAmounts EnergyHistory::YearSoFar() const {
  const std::vector<EnergyAmounts>& months = ThisYear.Periods;
  return {sumOf(months, &EnergyAmounts::CoolingWh), sumOf(months, &EnergyAmounts::HeatingWh),
          sumOf(months, &EnergyAmounts::TotalWh)};
}

DatedHistory Dated(const EnergyHistory& history, year_month_day here) {
  DatedHistory dated;
  dated.Today = history.UnitDate      ? *history.UnitDate
                : history.UnitWeekday ? nearestOf(here, *history.UnitWeekday)
                                      : here;
  sys_days today(dated.Today);
  const std::vector<EnergyAmounts>& days = history.Days.Periods;
  dated.DaysSplit = history.Days.Split;
  for (std::size_t i = 0; i < days.size(); ++i) {
    auto ago = static_cast<int>(days.size() - 1 - i);
    dated.Days.push_back({year_month_day(today - std::chrono::days(ago)), days[i]});
  }
  dated.MonthsSplit = history.ThisYear.Split || history.LastYear.Split;
  std::chrono::year year = dated.Today.year();
  dated.LastYear = monthsOf(history.LastYear, year - std::chrono::years(1), 12);
  dated.ThisYear = monthsOf(history.ThisYear, year, static_cast<unsigned>(dated.Today.month()));
  return dated;
}

}  // namespace daikin

// The energy charts of histories no simulator sends: readings missing, a
// form that gives the total alone, a week that starts on the last day of a
// month, a year with months still to come.
#include "cmd/brisko/output/energy_chart.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using daikin::EnergyAmounts;
using std::chrono::year;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

EnergyAmounts total(std::optional<std::int64_t> wattHours) {
  return {std::nullopt, std::nullopt, wattHours};
}

TEST(EnergyChart, MissingReadingsTotalsAloneAndMonthsToCome) {
  daikin::DatedHistory history;
  history.Today = year(2026) / 3 / 6;
  // A week from the last day of February: its month's name would run into
  // March's, and is left out.
  const std::optional<std::int64_t> week[] = {900, 0, std::nullopt, 100, 450, 899, 8};
  std::chrono::sys_days day = std::chrono::sys_days(year(2026) / 2 / 28);
  for (auto wattHours : week) {
    history.Days.push_back({std::chrono::year_month_day(day), total(wattHours)});
    day += std::chrono::days(1);
  }
  history.ThisYear = {{year(2026) / 1, total(std::nullopt)},
                      {year(2026) / 2, total(std::nullopt)},
                      {year(2026) / 3, total(std::nullopt)}};
  EXPECT_EQ(joined(EnergyChart(history, {.unicode = false, .colour = false})),
            "Last 7 days:\n"
            "  Total    @@    ?? .. ++ @@ ..                                 2.4 kWh\n"
            "           28  1  2  3  4  5  6\n"
            "              Mar\n"
            "2026 by month:\n"
            "  Total    ??? ??? ???                                          N/A kWh\n"
            "           Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec\n");
  // No days and no months: no chart.
  EXPECT_EQ(EnergyChart(daikin::DatedHistory{}, {}), std::vector<std::string>{});
}

}  // namespace

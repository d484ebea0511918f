#include "cmd/brisko-sim/energy_record.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cmd/brisko-sim/query.hpp"
#include "tests/sim/reply_pairs.hpp"

namespace sim {
namespace {

using std::chrono::sys_days;
using std::chrono::year;

TEST(RecordedDay, SameSeedAndDaySameEnergy) {
  sys_days day = year(2024) / 1 / 15;
  EnergyTotals first = RecordedDay(7, day);
  EnergyTotals again = RecordedDay(7, day);
  EXPECT_EQ(first.heat, again.heat);
  EXPECT_EQ(first.cool, again.cool);
  // Over a month, other seeds and other days give other energy.
  int same_seed = 0;
  // Each comparison adds 0 or 1. The 15th matches itself, so same_seed is at least 1; a count of
  // 28 would mean that no day differed.
  int other_seed = 0;
  for (int d = 1; d <= 28; ++d) {
    sys_days other = year(2024) / 1 / d;
    same_seed += RecordedDay(7, other).Total() == first.Total();
    other_seed += RecordedDay(8, other).Total() == RecordedDay(7, other).Total();
  }
  EXPECT_LT(same_seed, 28);
  EXPECT_LT(other_seed, 28);
}

TEST(RecordedDay, FollowsTheSeasons) {
  int winter_heat = 0;
  int summer_cool = 0;
  for (int d = 1; d <= 31; ++d) {
    EnergyTotals winter = RecordedDay(3, year(2024) / 1 / d);
    EnergyTotals summer = RecordedDay(3, year(2024) / 7 / d);
    EXPECT_EQ(winter.cool, 0);
    EXPECT_EQ(summer.heat, 0);
    // Single days may be without energy; only the month's sum must be above zero.
    winter_heat += winter.heat;
    summer_cool += summer.cool;
  }
  EXPECT_GT(winter_heat, 0);
  EXPECT_GT(summer_cool, 0);
}

// A unit that runs past midnight: yesterday becomes the day before and
// keeps what the climate booked, today becomes yesterday, and the older
// days move back one each, in every reply; the new year starts anew.
TEST(EnergyRecord, TheHistoryMovesWithTheClock) {
  ControlSettings heating;
  ASSERT_TRUE(ApplyControl(heating, *ParseQuery("pow=1&mode=4&stemp=30.0"), Missing::kKeep));
  Unit unit(Identity{}, heating, 3, 23 * 60, true);
  unit.SetClock({year(2026) / 12 / 31, 23, 0, 0});
  auto week = [&unit](const char* key) {
    return SeriesOf(Get(unit, "/aircon/get_week_power_ex")[key]);
  };
  std::vector<int> heat = week("week_heat");
  std::vector<int> cool = week("week_cool");
  std::string december = Get(unit, "/aircon/get_year_power_ex")["curr_year_heat"];

  unit.AdvanceTo(std::chrono::hours(2));
  EXPECT_EQ(unit.clock().date, year(2027) / 1 / 1);
  EXPECT_EQ(unit.clock().hour, 1);
  EXPECT_EQ(Get(unit, "/aircon/get_week_power_ex")["s_dayw"], "5");  // a Friday
  std::vector<int> heatAfter = week("week_heat");
  std::vector<int> coolAfter = week("week_cool");
  // The heating ran all the last hour of the year.
  EXPECT_GT(heatAfter[1], heat[0]);
  EXPECT_EQ(coolAfter[1], cool[0]);
  for (size_t ago = 1; ago + 1 < 14; ++ago) {
    EXPECT_EQ(heatAfter[ago + 1], heat[ago]) << ago;
    EXPECT_EQ(coolAfter[ago + 1], cool[ago]) << ago;
  }
  auto year_ex = Get(unit, "/aircon/get_year_power_ex");
  EXPECT_EQ(SeriesOf(year_ex["curr_year_heat"])[0], heatAfter[0]);
  std::vector<int> lastYear = SeriesOf(year_ex["prev_year_heat"]);
  EXPECT_EQ(lastYear[11], SeriesOf(december)[11] + heatAfter[1] - heat[0]);

  // A day on, the last day of December is still what the climate booked.
  unit.AdvanceTo(std::chrono::hours(2 + 24));
  EXPECT_EQ(week("week_heat")[2], heatAfter[1]);
}

}  // namespace
}  // namespace sim

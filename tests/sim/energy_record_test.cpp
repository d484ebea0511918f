/*
 * Checks that RecordedDay depends on the seed and the date alone, and that January days have no
 * cooling and July days no heating.
 */
#include "cmd/brisko-sim/energy_record.hpp"

#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
}  // namespace sim

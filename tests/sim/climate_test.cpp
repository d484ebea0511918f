#include "cmd/brisko-sim/climate.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include <numeric>
#include <string>

#include "cmd/brisko-sim/endpoints.hpp"
#include "cmd/brisko-sim/kinds.hpp"
#include "cmd/brisko-sim/unit.hpp"

namespace sim {
namespace {

ControlSettings settingsFrom(const std::string& state) {
  ControlSettings settings;
  EXPECT_TRUE(ApplyControl(settings, *ParseQuery(state), Missing::kKeep)) << state;
  return settings;
}

int total(const std::array<int, 24>& hours) {
  return std::accumulate(hours.begin(), hours.end(), 0);
}

TEST(Climate, SameSeedSameRun) {
  auto replies = [](uint64_t seed) {
    Unit unit(Identity{}, ControlSettings{}, seed, 10 * 60, true);
    std::string text;
    for (int64_t minute : {0, 1, 30, 600}) {
      unit.AdvanceTo(std::chrono::minutes(minute));
      text += Handle(unit, "GET", "/aircon/get_sensor_info").reply.Text() + "\n";
      text += Handle(unit, "GET", "/aircon/get_day_power_ex").reply.Text() + "\n";
    }
    return text;
  };
  EXPECT_EQ(replies(7), replies(7));
  EXPECT_NE(replies(7), replies(8));
}

// Whatever the seed's weather, a unit set well away from the room's
// temperature drives it there, runs its compressor and books the energy
// under cooling or heating.
TEST(Climate, RunningUnitMovesTheRoomAndUsesEnergy) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Climate climate(seed, 0);
    int start = climate.InsideTenths();
    bool cool = start > 200;
    ControlSettings settings =
        settingsFrom(cool ? "pow=1&mode=3&stemp=18.0" : "pow=1&mode=4&stemp=30.0");
    int cool_before = total(climate.Today().cool);
    int heat_before = total(climate.Today().heat);
    climate.Step(settings);
    EXPECT_GT(climate.CompressorHz(), 0);
    for (int minute = 1; minute < 60; ++minute) climate.Step(settings);
    if (cool) {
      EXPECT_LT(climate.InsideTenths(), start);
      EXPECT_GT(total(climate.Today().cool), cool_before);
      EXPECT_EQ(total(climate.Today().heat), heat_before);
    } else {
      EXPECT_GT(climate.InsideTenths(), start);
      EXPECT_GT(total(climate.Today().heat), heat_before);
      EXPECT_EQ(total(climate.Today().cool), cool_before);
    }
    int humidity = climate.Humidity();
    EXPECT_GE(humidity, 15);
    EXPECT_LE(humidity, 90);
  }
}

TEST(Climate, SwitchedOffUnitUsesNoEnergy) {
  Climate climate(3, 8 * 60);
  ControlSettings off = settingsFrom("pow=0");
  DayEnergy before = climate.Today();
  for (int minute = 0; minute < 120; ++minute) {
    climate.Step(off);
    EXPECT_EQ(climate.CompressorHz(), 0);
  }
  EXPECT_EQ(climate.Today().cool, before.cool);
  EXPECT_EQ(climate.Today().heat, before.heat);
}

TEST(Climate, TodayBecomesYesterdayAtMidnight) {
  Climate climate(5, 23 * 60 + 58);
  ControlSettings off = settingsFrom("pow=0");
  climate.Step(off);
  DayEnergy today = climate.Today();
  climate.Step(off);
  EXPECT_EQ(climate.Yesterday().cool, today.cool);
  EXPECT_EQ(climate.Yesterday().heat, today.heat);
  EXPECT_EQ(total(climate.Today().cool) + total(climate.Today().heat), 0);
}

TEST(Climate, HistoryStopsAtTheCurrentHour) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    Climate climate(seed, 9 * 60 + 30);
    for (size_t hour = 9; hour < 24; ++hour) {
      EXPECT_EQ(climate.Today().cool[hour] + climate.Today().heat[hour], 0) << hour;
    }
  }
}

}  // namespace
}  // namespace sim

#include "cmd/brisko-sim/clock_endpoints.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/brisko-sim/endpoints.hpp"
#include "tests/sim/reply_pairs.hpp"

namespace sim {
namespace {

Unit unitWithoutClock(Protocol protocol = Protocol::kClassic) {
  Identity identity;
  identity.mac = "409F38D107AC";
  identity.protocol = protocol;
  Unit unit(identity, ControlSettings(), 42, 14 * 60, true);
  unit.SetClock({std::chrono::year(2026) / 1 / 4, 9, 5, 7});
  unit.SetClockState(ClockState::kUnset);
  return unit;
}

std::string text(Unit& unit, const std::string& target) {
  return Handle(unit, "GET", target).reply.Text();
}

const std::vector<std::string> kEnergyReads = {
    "/aircon/get_day_power_ex", "/aircon/get_week_power", "/aircon/get_week_power_ex",
    "/aircon/get_year_power", "/aircon/get_year_power_ex"};

// An adapter that never reached its cloud (pydaikin pull request #161):
// sta=0 and no energy figures at all, until it is told the time in the
// form pydaikin sends it; any other form changes nothing.
TEST(ClockEndpoints, AUnitWithoutAClockWithholdsItsEnergyUntilItIsToldTheTime) {
  Unit unit = unitWithoutClock();
  EXPECT_EQ(text(unit, "/common/get_datetime"), "ret=OK,sta=0,cur=-,reg=eu,dst=1,zone=313");
  for (const std::string& path : kEnergyReads) EXPECT_EQ(text(unit, path), "ret=NG") << path;

  const std::vector<std::string> unlike = {
      "",
      "date=2026/01/04&zone=GMT",
      "zone=GMT&time=09:05:07",
      "date=2026-01-04&zone=GMT&time=09:05:07",
      "date=2026/1/4&zone=GMT&time=9:5:7",
      "date=2026/02/30&zone=GMT&time=09:05:07",
      "date=2026/01/04&zone=GMT&time=24:00:00",
      "date=2026/01/04&zone=GMT&time=09:05:07x",
      "date=%zz",
  };
  for (const std::string& query : unlike) {
    SCOPED_TRACE(query);
    EXPECT_EQ(text(unit, "/common/notify_date_time?" + query), "ret=OK");
    EXPECT_EQ(Get(unit, "/common/get_datetime")["sta"], "0");
  }

  EXPECT_EQ(text(unit, "/common/notify_date_time?date=2026/01/04&zone=GMT&time=09:05:07"),
            "ret=OK");
  EXPECT_EQ(text(unit, "/common/get_datetime"),
            "ret=OK,sta=1,cur=2026/1/4 9:5:7,reg=eu,dst=1,zone=313");
  for (const std::string& path : kEnergyReads) {
    EXPECT_EQ(Get(unit, path)["ret"], "OK") << path;
  }
}

// A write like the others: by POST too, where the unit takes writes so.
TEST(ClockEndpoints, TheTimeComesByGetOrByPostAsTheUnitTakesWrites) {
  Unit unit = unitWithoutClock();
  Model getOnly;
  getOnly.get_only = true;
  unit.SetModel(getOnly);
  const std::string form = "date=2026/01/04&zone=GMT&time=09:05:07";
  EXPECT_EQ(Handle(unit, "POST", "/common/notify_date_time", form).reply.Text(), "ret=PARAM NG");
  EXPECT_EQ(Get(unit, "/common/get_datetime")["sta"], "0");
  unit.SetModel(Model());
  EXPECT_EQ(Handle(unit, "POST", "/common/notify_date_time", form).reply.Text(), "ret=OK");
  EXPECT_EQ(Get(unit, "/common/get_datetime")["sta"], "1");
}

TEST(ClockEndpoints, AnAirBaseUnitKeepsItsClockUnderSkyfi) {
  Unit unit = unitWithoutClock(Protocol::kAirBase);
  EXPECT_EQ(Get(unit, "/skyfi/common/get_datetime")["sta"], "0");
  EXPECT_EQ(Handle(unit, "GET", "/common/get_datetime").status, 404u);
  EXPECT_EQ(text(unit, "/skyfi/common/notify_date_time?date=2026/01/04&zone=GMT&time=09:05:07"),
            "ret=OK");
  EXPECT_EQ(text(unit, "/skyfi/common/get_datetime"),
            "ret=OK,sta=1,cur=2026/1/4 9:5:7,reg=eu,dst=1,zone=313");
}

}  // namespace
}  // namespace sim

#include "cmd/brisko-sim/airbase_endpoint.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmd/brisko-sim/kinds.hpp"
#include "cmd/brisko-sim/query.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "tests/sim/reply_pairs.hpp"

namespace sim {
namespace {

Unit makeUnit(std::vector<std::string> zones = {"Living", "Bed 2", "Küche"}) {
  ControlSettings settings;
  EXPECT_TRUE(
      ApplyControl(settings, *ParseQuery("pow=1&mode=3&stemp=24.0&f_rate=5"), Missing::kKeep));
  Identity identity;
  identity.mac = "409F38D107AC";
  identity.protocol = Protocol::kAirBase;
  Unit unit(identity, settings, 42, 14 * 60, true);
  unit.airbase().zones = std::move(zones);
  return unit;
}

std::string ret(Unit& unit, const std::string& target, std::string_view method = "GET") {
  return PairsOf(Handle(unit, method, target).reply.Text())["ret"];
}

TEST(AirBaseEndpoint, AnswersUnderSkyfiInItsOwnCodes) {
  Unit unit = makeUnit();
  auto control = Get(unit, "/skyfi/aircon/get_control_info");
  for (const char* key : {"pow", "mode", "stemp", "dt1", "dt2", "dt3", "f_rate", "dfr0", "dfr3",
                          "f_airside", "airside0", "f_auto", "auto3", "f_dir", "dfd0", "dfd7"}) {
    EXPECT_TRUE(control.contains(key)) << key;
  }
  EXPECT_FALSE(control.contains("shum"));
  EXPECT_EQ(control["mode"], "2");  // cool
  EXPECT_EQ(control["stemp"], "24");
  EXPECT_EQ(control["f_rate"], "3");  // mid
  EXPECT_EQ(control["f_auto"], "0");

  auto sensors = Get(unit, "/skyfi/aircon/get_sensor_info");
  EXPECT_TRUE(sensors.contains("htemp") && sensors.contains("otemp"));
  EXPECT_FALSE(sensors.contains("hhum"));
  auto model = Get(unit, "/skyfi/aircon/get_model_info");
  EXPECT_EQ(model["en_zone"], "3");
  EXPECT_EQ(model["frate_steps"], "3");
  EXPECT_EQ(Get(unit, "/skyfi/common/basic_info")["name"], PercentEncodeAll("Living room"));

  // The classic and the JSON paths: 404 and no unit reply.
  for (const char* path : {"/common/basic_info", "/aircon/get_control_info", "/dsiot/multireq"}) {
    SCOPED_TRACE(path);
    Answer answer = Handle(unit, "GET", path);
    EXPECT_EQ(answer.status, 404u);
    EXPECT_EQ(answer.reply.Text(), "");
  }
}

TEST(AirBaseEndpoint, TakesTheWriteAsThePeersSendIt) {
  const std::string head = "/skyfi/aircon/set_control_info?f_airside=0&";
  struct Case {
    std::string query;
    std::string ret;
    std::string mode, stemp, f_rate, f_auto;  // read back
  };
  const Case cases[] = {
      {"f_auto=0&f_dir=0&f_rate=1&lpw=&mode=1&pow=1&shum=--&stemp=21", "OK", "1", "21", "1", "0"},
      {"f_auto=0&f_dir=0&f_rate=5&lpw=&mode=2&pow=1&shum=&stemp=22.0", "OK", "2", "22", "5", "0"},
      // The automatic fan keeps the rate it is given.
      {"f_auto=1&f_dir=0&f_rate=3&lpw=&mode=3&pow=1&shum=--&stemp=23", "OK", "3", "23", "3", "1"},
      {"f_auto=0&f_rate=0&mode=0&pow=1&stemp=--", "OK", "0", "--", "3", "1"},
      {"f_auto=0&f_rate=5&mode=7&pow=0&stemp=M", "OK", "7", "--", "5", "0"},
      {"f_auto=0&f_rate=5&mode=4&pow=1&stemp=22", "PARAM NG", "2", "24", "3", "0"},
      {"f_auto=0&f_rate=2&mode=2&pow=1&stemp=22", "PARAM NG", "2", "24", "3", "0"},
      {"f_auto=0&f_rate=1a&mode=2&pow=1&stemp=22", "PARAM NG", "2", "24", "3", "0"},
      {"f_auto=2&f_rate=1&mode=2&pow=1&stemp=22", "PARAM NG", "2", "24", "3", "0"},
      {"f_auto=0&f_rate=1&mode=2&pow=1", "PARAM NG", "2", "24", "3", "0"},
      {"f_auto=0&f_rate=1&mode=2&stemp=22", "PARAM NG", "2", "24", "3", "0"},
      {"f_auto=0&f_rate=1&mode=2&pow=1&stemp=45", "PARAM NG", "2", "24", "3", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Unit unit = makeUnit();
    EXPECT_EQ(ret(unit, head + c.query), c.ret);
    auto control = Get(unit, "/skyfi/aircon/get_control_info");
    EXPECT_EQ(control["mode"], c.mode);
    EXPECT_EQ(control["stemp"], c.stemp);
    EXPECT_EQ(control["f_rate"], c.f_rate);
    EXPECT_EQ(control["f_auto"], c.f_auto);
  }
  // By POST too, unless the unit takes GET alone.
  Unit unit = makeUnit();
  EXPECT_EQ(ret(unit, head + "f_auto=0&f_rate=1&mode=2&pow=1&stemp=22", "POST"), "OK");
  Model getOnly;
  getOnly.get_only = true;
  unit.SetModel(getOnly);
  EXPECT_EQ(ret(unit, head + "f_auto=0&f_rate=3&mode=2&pow=1&stemp=22", "POST"), "PARAM NG");
  EXPECT_EQ(Get(unit, "/skyfi/aircon/get_control_info")["f_rate"], "1");
}

TEST(AirBaseEndpoint, TakesTheZonesOnlyAsItSendsThem) {
  Unit unit = makeUnit();
  const std::string names = PercentEncodeAll("Living") + "%3b" + PercentEncodeAll("Bed 2") + "%3b" +
                            PercentEncodeAll("Küche") + "%3b%2d%3b%2d%3b%2d%3b%2d%3b%2d";
  EXPECT_EQ(Handle(unit, "GET", "/skyfi/aircon/get_zone_setting").reply.Text(),
            "ret=OK,zone_name=" + names + ",zone_onoff=1%3b1%3b1%3b1%3b1%3b1%3b1%3b1");

  const std::string set = "/skyfi/aircon/set_zone_setting?zone_name=";
  EXPECT_EQ(ret(unit, set + names + "&zone_onoff=1%3b0%3b1%3b1%3b1%3b1%3b1%3b1"), "OK");
  EXPECT_EQ(Get(unit, "/skyfi/aircon/get_zone_setting")["zone_onoff"],
            "1%3b0%3b1%3b1%3b1%3b1%3b1%3b1");
  // Decoded once, the plain list is the same list.
  EXPECT_EQ(ret(unit, set + "Living;Bed 2;K%c3%bcche;-;-;-;-;-&zone_onoff=0;0;1;1;1;1;1;1"), "OK");

  struct Case {
    const char* name;
    std::string query;
  };
  std::string twice = names;
  for (size_t at = 0; (at = twice.find('%', at)) != std::string::npos; at += 3) {
    twice.replace(at, 1, "%25");
  }
  const Case refused[] = {
      {"names encoded twice", twice + "&zone_onoff=1;1;1;1;1;1;1;1"},
      {"states encoded twice", names + "&zone_onoff=1%253b1%253b1%253b1%253b1%253b1%253b1%253b1"},
      {"a name changed", "Living;Bed;K%c3%bcche;-;-;-;-;-&zone_onoff=1;1;1;1;1;1;1;1"},
      {"a state missing", names + "&zone_onoff=1;1;1;1;1;1;1"},
      {"a state of 2", names + "&zone_onoff=1;1;2;1;1;1;1;1"},
      {"no states", names},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ret(unit, set + c.query), "PARAM NG");
    EXPECT_EQ(Get(unit, "/skyfi/aircon/get_zone_setting")["zone_onoff"],
              "0%3b0%3b1%3b1%3b1%3b1%3b1%3b1");
  }
}

TEST(AirBaseEndpoint, StartsOnlyWithFansItHas) {
  ControlSettings settings;
  EXPECT_FALSE(CheckAirBaseSettings(settings));
  for (const char* fan : {"B", "4", "6"}) {
    ASSERT_TRUE(ApplyControl(settings, *ParseQuery(std::string("f_rate=") + fan), Missing::kKeep));
    EXPECT_EQ(CheckAirBaseSettings(settings).Message(),
              std::string("an AirBase unit has no fan rate ") + fan + ": its fan is A, 3, 5 or 7");
  }
}

}  // namespace
}  // namespace sim

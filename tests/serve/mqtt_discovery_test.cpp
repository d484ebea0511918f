// The bridge's Home Assistant configs of a unit, in-process: what its
// climate entity offers follows what the unit takes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "api/daikin.hpp"
#include "api/features.hpp"
#include "cmd/brisko/serve/mqtt/discovery.hpp"
#include "cmd/brisko/serve/mqtt/topics.hpp"

namespace serve::mqtt {
namespace {

using Json = nlohmann::json;

Json climateOf(daikin::UnitKind kind, const daikin::Features& features) {
  daikin::Daikin last("192.0.2.1", daikin::UnitClues{.Kind = kind});
  Topics topics("brisko", "homeassistant");
  DiscoveredUnit unit{.id = "0a0000000001", .last = last, .features = features};
  for (const EntityConfig& config : DiscoveryConfigs(unit, topics)) {
    if (config.topic == "homeassistant/climate/0a0000000001/climate/config") {
      return Json::parse(config.payload);
    }
  }
  return {};
}

// The modes and fan rates of an AirBase unit's model, no fan entity for
// one that takes no fan setting; the swings of the louvre under Home
// Assistant's keys and openHAB's, which both read the one state.
TEST(MqttDiscovery, TheClimateOffersWhatTheUnitTakes) {
  using daikin::UnitKind;
  // Plain members: g++ 12 at -O3 takes an optional in a braced table for
  // uninitialized.
  struct Case {
    std::string name;
    UnitKind kind;
    bool dehumidify;
    bool fansKnown;  // the kind says which fan codes the unit takes
    std::vector<std::string> fanCodes;
    bool louvres;  // both axes
    Json modes;
    Json fans;  // null: no fan_mode keys
    Json swings;
  };
  const Json everyMode = {"off", "auto", "cool", "heat", "dry", "fan_only"};
  const Json everyFan = {"Auto", "Silent", "1", "2", "3", "4", "5"};
  const Case cases[] = {
      {"classic", UnitKind::kClassic, true, false, {}, false, everyMode, everyFan, nullptr},
      {"airbase without dry, two rates",
       UnitKind::kAirBase,
       false,
       true,
       {"A", "3", "7"},
       false,
       Json{"off", "auto", "cool", "heat", "fan_only"},
       Json{"Auto", "1", "5"},
       nullptr},
      {"airbase without a fan setting",
       UnitKind::kAirBase,
       true,
       true,
       {},
       false,
       everyMode,
       nullptr,
       nullptr},
      {"both louvres",
       UnitKind::kDsiot,
       true,
       false,
       {},
       true,
       everyMode,
       everyFan,
       Json{"off", "vertical", "horizontal", "both"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    daikin::Features features;
    features.Dehumidify = c.dehumidify;
    if (c.fansKnown) features.FanCodes = c.fanCodes;
    features.SwingVertical = features.SwingHorizontal = c.louvres;
    if (c.kind == UnitKind::kAirBase) features.TargetStep = 1.0;
    Json climate = climateOf(c.kind, features);
    EXPECT_EQ(climate["modes"], c.modes);
    EXPECT_EQ(climate.contains("fan_mode_command_topic"), !c.fans.is_null());
    EXPECT_EQ(climate.value("fan_modes", Json()), c.fans);
    EXPECT_EQ(climate.value("swing_modes", Json()), c.swings);
    for (std::string key : {"swing_mode_command_topic", "swing_command_topic"}) {
      EXPECT_EQ(climate.value(key, Json()),
                c.swings.is_null() ? Json() : Json("brisko/0a0000000001/swing_mode/set"));
    }
    EXPECT_EQ(climate["temp_step"], c.kind == UnitKind::kAirBase ? 1.0 : 0.5);
  }
}

}  // namespace
}  // namespace serve::mqtt

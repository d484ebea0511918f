// The bridge's command payloads read into the library's switch request,
// and its topics read back into the unit and command they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/brisko/serve/mqtt/command.hpp"
#include "cmd/brisko/serve/mqtt/topics.hpp"

namespace serve::mqtt {
namespace {

// A request as one line, every part it sets.
std::string shown(const daikin::SwitchRequest& r) {
  std::string text;
  // Parts come in the order of the lines below, whatever the order in the payload, so each request
  // has one spelling to compare.
  auto put = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
  // An unset Power prints nothing, which keeps "leave the power alone" apart from "power=off". The
  // strings below use empty for unset.
  if (r.Power) put(*r.Power ? "power=on" : "power=off");
  if (!r.Mode.empty()) put("mode=" + r.Mode);
  if (!r.Temperature.empty()) put("temp=" + r.Temperature);
  if (!r.Fan.empty()) put("fan=" + r.Fan);
  const daikin::FeatureSettings& f = r.Features;
  if (f.Swing) put("swing=" + std::to_string(*f.Swing));
  for (daikin::SpecialMode mode : daikin::kSpecialModes) {
    if (f.Of(mode)) put(std::string(daikin::NameOf(mode)) + (*f.Of(mode) ? "=on" : "=off"));
  }
  // Tests whether a cap is set, not its value: "off" is stored as 0 and must still print as
  // demand=0.
  if (f.DemandCap) put("demand=" + std::to_string(*f.DemandCap));
  for (const auto& zone : r.Zones) put("zone:" + zone.Name + (zone.On ? "=on" : "=off"));
  // Prints only when a command departs from kRefuse; no case below expects it, so a zone the unit
  // lacks must stay an error.
  if (r.IfZoneMissing != daikin::ZoneMiss::kRefuse) put("skip-missing");
  return text;
}

TEST(MqttCommand, EachPayloadAsksOnlyWhatItNames) {
  struct Case {
    CommandTopic topic;
    std::string payload;
    std::string want;  // the request, or the reason
  };
  using T = CommandTopic;
  // Names become the unit's codes: cool is 3, and fan rate "5" is code 7. The mode topic also sets
  // the power, so "auto" gives power=on mode=0, while a mode in a kSet object leaves the power
  // unset. kSet takes "Dehumidify" or "cool" in any case shown, but the mode topic refuses "Cool".
  // Zones come out sorted by name, so "Bed room" precedes "Kitchen" though given second. A preset
  // sets both special modes, so that eco also ends powerful.
  const std::vector<Case> cases = {
      {T::kSet, R"({"target_temperature":21.5})", "temp=21.5"},
      {T::kSet, R"({"power":"off"})", "power=off"},
      {T::kSet, R"({"power":"on","mode":"cool","fan":"silent"})", "power=on mode=3 fan=B"},
      {T::kSet, R"({"mode":"Dehumidify","fan":"5"})", "mode=2 fan=7"},
      {T::kSet, R"({"swing":"both","econo":"on","powerful":"off"})",
       "swing=3 powerful=off econo=on"},
      {T::kSet, R"({"demand":"off","streamer":"on"})", "streamer=on demand=0"},
      {T::kSet, R"({"demand":100})", "demand=100"},
      {T::kSet, R"({"zones":{"Kitchen":"off","Bed room":"on"}})",
       "zone:Bed room=on zone:Kitchen=off"},
      {T::kMode, "off", "power=off"},
      {T::kMode, "fan_only", "power=on mode=6"},
      {T::kMode, "auto", "power=on mode=0"},
      {T::kTemperature, "19.5", "temp=19.5"},
      {T::kFan, "Auto", "fan=A"},
      {T::kSwing, "off", "swing=0"},
      {T::kPreset, "eco", "powerful=off econo=on"},
      {T::kPreset, "none", "powerful=off econo=off"},
      // Refused, each naming what it refuses.
      {T::kSet, "[]", "the payload is a list, not a JSON object"},
      // A name given twice: the last one, as JSON readers take it.
      {T::kSet, R"({"mode":"cool","mode":"heat"})", "mode=4"},
      {T::kSet, R"({"fan":3})", "fan is a number, not a string"},
      {T::kSet, R"({"target_temperature":9.5})", "target_temperature 9.5 is outside 10 to 32"},
      {T::kSet, R"({"target_temperature":1e400})", "the payload is not JSON"},
      {T::kSet, R"({"swing":"diagonal"})",
       "swing \"diagonal\" is none of off, vertical, horizontal, both"},
      {T::kSet, R"({"demand":42})",
       "demand 42 is not \"off\" or a cap of 40 to 100 percent in steps of 5"},
      {T::kSet, R"({"zones":{}})", "zones names no zone"},
      {T::kSet, R"({"zones":{"":"on"}})", "zones names a zone with an empty name"},
      {T::kSet, R"({"zones":["Kitchen"]})",
       "zones is a list, not an object of zone names to on or off"},
      {T::kSet, R"({"zones":{"A":{"on":1}}})", "the payload nests deeper than 2 levels"},
      {T::kSet, R"({"econo":"yes"})", "econo \"yes\" is not \"on\" or \"off\""},
      {T::kMode, "Cool", "mode \"Cool\" is none of off, auto, dry, cool, heat, fan_only"},
      {T::kTemperature, "22 ", "temperature \"22 \" is not a number"},
      {T::kTemperature, "0x16", "temperature \"0x16\" is not a number"},
      {T::kTemperature, "40", "temperature 40 is outside 10 to 32"},
      {T::kPreset, "comfort", "preset_mode \"comfort\" is none of eco, boost, none"},
      {T::kSwing, "", "swing_mode \"\" is none of off, vertical, horizontal, both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    // Fresh for each case, so no setting carries over from the one before.
    daikin::SwitchRequest request;
    brisko::Error err = ParseCommand(c.topic, c.payload, request);
    // Compares the whole text either way: a payload wrongly accepted shows up as its request
    // against the expected reason, and one wrongly refused as its reason.
    EXPECT_EQ(err ? err.Message() : shown(request), c.want);
  }
}

TEST(MqttTopics, ACommandTopicNamesItsUnitAndCommand) {
  // A base of two levels, so the unit's id cannot be found by counting levels from the start of
  // the topic.
  Topics topics("home/ac", "homeassistant");
  auto of = [&](const std::string& topic) {
    auto command = topics.CommandOf(topic);
    // The command is shown as its enumerator's number, 0 for kSet and 5 for the preset; reordering
    // CommandTopic changes the expected texts.
    return command ? command->id + " " + std::to_string(static_cast<int>(command->topic)) : "none";
  };
  EXPECT_EQ(of("home/ac/409f38d107ac/set"), "409f38d107ac 0");
  EXPECT_EQ(of("home/ac/409f38d107ac/preset_mode/set"), "409f38d107ac 5");
  // The service publishes this topic itself, so it must not read as a command.
  EXPECT_EQ(of("home/ac/409f38d107ac/state"), "none");
  // The base has to end at a slash: "home/acx" shares its first seven characters with "home/ac"
  // but is another base.
  EXPECT_EQ(of("home/acx/409f38d107ac/set"), "none");
  // An empty id names no unit, and in the next topic the id's level is missing altogether.
  EXPECT_EQ(of("home/ac//set"), "none");
  EXPECT_EQ(of("home/ac/set"), "none");
  // Configs go under the discovery prefix, not the base; the component comes before the id and the
  // entity after it.
  EXPECT_EQ(topics.Config("climate", "409f38d107ac", "climate"),
            "homeassistant/climate/409f38d107ac/climate/config");
  // Colons go and letters turn lower case, giving the id used in the topics above; text that is no
  // MAC gives no id at all.
  EXPECT_EQ(UnitId("40:9F:38:D1:07:AC"), "409f38d107ac");
  EXPECT_EQ(UnitId("not a mac"), std::nullopt);
}

}  // namespace
}  // namespace serve::mqtt

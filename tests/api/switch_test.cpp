// The library's switch against scripted units on loopback: what it reads,
// what it refuses before any write, and the order of its writes.
#include "api/switch.hpp"

#include <gtest/gtest.h>

#include "tests/support/await.hpp"

#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_peer.hpp"

namespace daikin {
namespace {

using support::Await;
using support::FakePeer;
using support::HttpReply;
using support::Step;

using Replies = std::map<std::string, std::string>;

// A classic unit, switched off, with special modes (adv) and a model that
// swings its louvre up and down and caps its power.
const Replies kClassic = {
    {"/common/basic_info", "ret=OK,type=aircon,ver=1_2_54,name=%4C%69%76%69%6E%67"},
    {"/aircon/get_control_info", "ret=OK,pow=0,mode=3,adv=,stemp=22.0,shum=0,f_rate=A,f_dir=0"},
    {"/aircon/get_model_info", "ret=OK,s_fdir=1,en_fdir=1,dmnd=1"},
};

// An AirBase unit with three zones in use.
const Replies kAirBase = {
    {"/skyfi/common/basic_info", "ret=OK,type=aircon,ver=1_1_8,name=%44%75%63%74%65%64"},
    {"/skyfi/aircon/get_model_info", "ret=OK,model=NOTSUPPORT,en_zone=3,frate_steps=2"},
    {"/skyfi/aircon/get_control_info",
     "ret=OK,pow=1,mode=2,stemp=24,f_rate=5,f_airside=0,f_auto=0,f_dir=0"},
    {"/skyfi/aircon/get_zone_setting",
     "ret=OK,zone_name=Living%3bBed%202%3bKids%3b-,zone_onoff=1%3b0%3b1%3b0"},
};

// Answers each path from replies, the writes from writes (ret=OK where
// writes has no reply for the path).
FakePeer::Responder unitOf(Replies replies, Replies writes = {}) {
  return [replies, writes](const std::string& head) {
    std::string target = support::RequestTarget(head);
    std::string path = target.substr(0, target.find('?'));
    if (auto reply = replies.find(path); reply != replies.end()) {
      return Step::Reply(HttpReply(reply->second));
    }
    auto write = writes.find(path);
    return Step::Reply(HttpReply(write == writes.end() ? "ret=OK" : write->second));
  };
}

// Whatever a request leaves empty stays as the unit has it, the power too:
// a service that passes on a command of one setting changes that one.
TEST(Switch, ChangesWhatTheRequestNamesAndNothingElse) {
  struct Case {
    const char* name;
    SwitchRequest request;
    std::string written;
  };
  const Case cases[] = {
      {"power", {.Power = true}, "pow=1&mode=3&f_rate=A&f_dir=0&stemp=22.0&shum=0"},
      {"mode alone", {.Mode = "4"}, "pow=0&mode=4&f_rate=A&f_dir=0&stemp=22.0&shum=0"},
      {"target alone", {.Temperature = "23.5"}, "pow=0&mode=3&f_rate=A&f_dir=0&stemp=23.5&shum=0"},
      {"fan and power",
       {.Power = true, .Fan = "B"},
       "pow=1&mode=3&f_rate=B&f_dir=0&stemp=22.0&shum=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer(unitOf(kClassic));
    Daikin unit(peer.Address(), {.Kind = UnitKind::kClassic});
    SwitchResult result = Await(Switch(unit, c.request));
    EXPECT_EQ(result.Step, SwitchStep::kDone) << result.Err.Message();
    EXPECT_TRUE(result.ControlWritten);
    EXPECT_EQ(peer.Targets(),
              (std::vector<std::string>{"/common/basic_info", "/aircon/get_control_info",
                                        "/aircon/set_control_info?" + c.written}));
  }
}

TEST(Switch, RefusesWhatTheUnitCannotTakeBeforeAnyWrite) {
  Replies plain = kClassic;
  plain["/aircon/get_control_info"] = "ret=OK,pow=0,mode=3,stemp=22.0,shum=0,f_rate=A,f_dir=0";
  plain["/aircon/get_model_info"] = "ret=OK,s_fdir=0,dmnd=0";
  struct Case {
    const char* name;
    const Replies& unit;
    SwitchRequest request;
    std::string error;
  };
  const Case cases[] = {
      {"a mode it has not", kClassic, {.Power = true, .Mode = "9"}, "unknown mode value: 9"},
      {"a swing it has not",
       kClassic,
       {.Power = true, .Features = {.Swing = 3}},
       "cannot set swing both: the unit supports swing off and vertical"},
      {"a special mode of a unit without",
       plain,
       {.Power = true, .Features = {.Streamer = true}},
       "cannot set streamer on: the unit has no special modes"},
      {"a cap of a unit without demand control",
       plain,
       {.Power = true, .Features = {.DemandCap = 60}},
       "cannot set demand 60: the unit has no demand control"},
      {"a zone it has not",
       kClassic,
       {.Power = true, .Zones = {{"Kitchen", true}}},
       "no zone named \"Kitchen\" (it has no zones)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer(unitOf(c.unit));
    Daikin unit(peer.Address(), {.Kind = UnitKind::kClassic});
    SwitchResult result = Await(Switch(unit, c.request));
    EXPECT_EQ(result.Step, SwitchStep::kRefused);
    EXPECT_EQ(result.Err.Message(), c.error);
    EXPECT_FALSE(result.ControlWritten);
    for (const std::string& target : peer.Targets()) {
      EXPECT_EQ(target.find("/set_"), std::string::npos) << target;
    }
  }
}

TEST(Switch, WritesTheControlSettingsThenEachFollowUpUntilOneFails) {
  SwitchRequest request{.Power = true, .Features = {.Powerful = true, .DemandCap = 80}};
  {
    FakePeer peer(unitOf(kClassic));
    Daikin unit(peer.Address(), {.Kind = UnitKind::kClassic});
    SwitchResult result = Await(Switch(unit, request));
    EXPECT_EQ(result.Step, SwitchStep::kDone) << result.Err.Message();
    EXPECT_EQ(result.FollowUps.Powerful, true);
    EXPECT_EQ(result.FollowUps.DemandCap, 80);
    EXPECT_EQ(peer.Targets(),
              (std::vector<std::string>{
                  "/common/basic_info", "/aircon/get_control_info", "/aircon/get_model_info",
                  "/aircon/set_control_info?pow=1&mode=3&f_rate=A&f_dir=0&stemp=22.0&shum=0",
                  "/aircon/set_special_mode?spmode_kind=1&set_spmode=1",
                  "/aircon/set_demand_control?en_demand=1&mode=0&type=1&max_pow=80"}));
  }
  FakePeer peer(unitOf(kClassic, {{"/aircon/set_special_mode", "ret=PARAM NG"}}));
  Daikin unit(peer.Address(), {.Kind = UnitKind::kClassic});
  SwitchResult result = Await(Switch(unit, request));
  EXPECT_EQ(result.Step, SwitchStep::kFollowUp);
  EXPECT_EQ(result.Err.Message(), "could not set powerful on: device returned error ret=PARAM NG");
  EXPECT_TRUE(result.ControlWritten);
  EXPECT_FALSE(result.FollowUps.Any());
  EXPECT_EQ(peer.Targets().back(), "/aircon/set_special_mode?spmode_kind=1&set_spmode=1");
}

TEST(Switch, OpensAndClosesTheZonesNamedAndLeavesAUnitWithoutThemAlone) {
  const std::string kLists = "zone_name=Living%3bBed%202%3bKids%3b-&zone_onoff=";
  struct Case {
    const char* name;
    SwitchRequest request;
    std::vector<bool> named;
    std::vector<Zone> written;
    std::string write;  // the zone write's query; empty: none
  };
  const Case cases[] = {
      {"one zone, without case",
       {.Zones = {{"bed 2", true}}},
       {true},
       {{"Bed 2", true}},
       kLists + "1%3b1%3b1%3b0"},
      {"one of two names, passed over",
       {.Zones = {{"Garage", false}, {"KIDS", false}}, .IfZoneMissing = ZoneMiss::kSkip},
       {false, true},
       {{"Kids", false}},
       kLists + "1%3b0%3b0%3b0"},
      {"none of them",
       {.Zones = {{"Garage", true}}, .IfZoneMissing = ZoneMiss::kSkip},
       {false},
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer(unitOf(kAirBase));
    Daikin unit(peer.Address(), {.Kind = UnitKind::kAirBase});
    SwitchResult result = Await(Switch(unit, c.request));
    EXPECT_EQ(result.Step, SwitchStep::kDone) << result.Err.Message();
    EXPECT_EQ(result.LeftAlone, c.write.empty());
    EXPECT_EQ(result.ZonesNamed, c.named);
    EXPECT_EQ(result.ZonesWritten, c.written);
    EXPECT_FALSE(result.ControlWritten);
    std::vector<std::string> reads = {"/skyfi/common/basic_info", "/skyfi/aircon/get_model_info",
                                      "/skyfi/aircon/get_zone_setting"};
    if (!c.write.empty()) reads.push_back("/skyfi/aircon/set_zone_setting?" + c.write);
    EXPECT_EQ(peer.Targets(), reads);
  }
}

// With two writes, a failure says which of them failed.
TEST(Switch, AFailedWriteOfTwoNamesItself) {
  SwitchRequest request{.Power = false, .Zones = {{"Kids", false}}};
  for (const char* failing : {"/skyfi/aircon/set_control_info", "/skyfi/aircon/set_zone_setting"}) {
    SCOPED_TRACE(failing);
    FakePeer peer(unitOf(kAirBase, {{failing, "ret=PARAM NG"}}));
    Daikin unit(peer.Address(), {.Kind = UnitKind::kAirBase});
    SwitchResult result = Await(Switch(unit, request));
    const bool control = std::string(failing).ends_with("control_info");
    EXPECT_EQ(result.Step, control ? SwitchStep::kControl : SwitchStep::kZones);
    EXPECT_EQ(result.Err.Message(), std::string(control ? "control" : "zone") +
                                        " write failed: device returned error ret=PARAM NG");
    EXPECT_EQ(result.ControlWritten, !control);
    EXPECT_TRUE(result.ZonesWritten.empty());
  }
}

}  // namespace
}  // namespace daikin

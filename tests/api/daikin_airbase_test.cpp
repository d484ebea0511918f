// The unit handle with an AirBase unit, against a scripted HTTP server on
// loopback: how it is found, what it reads, what it writes.
#include <gtest/gtest.h>

#include "tests/support/await.hpp"

#include <string>
#include <vector>

#include "api/daikin.hpp"
#include "api/features.hpp"
#include "tests/support/fake_peer.hpp"

namespace daikin {
namespace {

using support::Await;
using support::FakePeer;
using support::HttpReply;
using support::Step;

Step notFound() { return Step::Reply(HttpReply("", "404 Not Found")); }
Step reply(const std::string& body) { return Step::Reply(HttpReply(body)); }

const std::string kIdentity =
    "ret=OK,type=aircon,reg=au,ver=1_1_8,rev=2A3B4C5,pow=1,err=0,name=%44%75%63%74%65%64,"
    "adp_kind=1,lpw_flag=0,en_setzone=1";
const std::string kModel =
    "ret=OK,model=NOTSUPPORT,type=N,en_zone=3,frate_steps=2,en_frate_auto=1,en_dry=1";
const std::string kControl =
    "ret=OK,pow=1,mode=2,stemp=24,dt1=20,dt2=24,dt3=22,f_rate=5,dfr2=5,f_airside=0,f_auto=0,"
    "auto2=0,f_dir=0,dfd2=0";
const std::string kSensors = "ret=OK,htemp=25.0,otemp=-,err=0,cmpfreq=0";
// Names and the states' ";" percent-encoded, as the adapters send them.
const std::string kZones =
    "ret=OK,zone_name=%4c%69%76%69%6e%67%3b%42%65%64%20%32%3b%4b%69%64%73%3b%2d,"
    "zone_onoff=1%3b0%3b1%3b0";

std::string getOf(const FakePeer& peer, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: " + peer.Address() + "\r\n\r\n";
}

std::vector<std::string> targetsOf(const FakePeer& peer) {
  std::vector<std::string> targets;
  for (const std::string& request : peer.Requests()) {
    targets.push_back(request.substr(0, request.find(' ', 5)));
  }
  return targets;
}

TEST(DaikinAirBase, IsFoundAfterTheClassicAndTheJsonInterface) {
  FakePeer peer({notFound(), notFound(), reply(kIdentity), reply(kModel), reply(kControl),
                 reply(kSensors), reply(kZones), reply(kIdentity)});
  Daikin unit(peer.Address());
  ASSERT_FALSE(Await(unit.Read(RecordSet::All())));
  EXPECT_EQ(unit.Kind(), UnitKind::kAirBase);
  EXPECT_EQ(unit.String(),
            "Name: Ducted\nType: aircon\nFirmware Version: 1.1.8\nRevision: 2A3B4C5\n"
            "Power: On\nMode: Cool\nSet temperature: 24.0\nSet humidity: N/A\nFan speed: 5\n"
            "Fan louvre: Stopped\n"
            "Inside temperature: 25.0\nInside humidity: N/A\nOutside temperature: N/A\n"
            "Power consumption cooling: N/A kWh\nPower consumption heating: N/A kWh\n"
            "Zones: Living on, Bed 2 off, Kids on\n");
  EXPECT_EQ(targetsOf(peer), (std::vector<std::string>{
                                 "GET /common/basic_info",
                                 "POST /dsiot/multireq",
                                 "GET /skyfi/common/basic_info",
                                 "GET /skyfi/aircon/get_model_info",
                                 "GET /skyfi/aircon/get_control_info",
                                 "GET /skyfi/aircon/get_sensor_info",
                                 "GET /skyfi/aircon/get_zone_setting",
                             }));
  EXPECT_EQ(peer.Connections(), 1u);

  // The kind holds: the next read goes straight to /skyfi.
  ASSERT_FALSE(Await(unit.GetBasicInfo()));
  EXPECT_EQ(targetsOf(peer).back(), "GET /skyfi/common/basic_info");
}

TEST(DaikinAirBase, AUnitWithoutZonesInUseIsNotAskedForThem) {
  FakePeer peer({notFound(), notFound(), reply(kIdentity),
                 reply("ret=OK,model=NOTSUPPORT,en_zone=0"), reply(kControl), reply(kSensors)});
  Daikin unit(peer.Address());
  ASSERT_FALSE(Await(unit.Read(RecordSet::All())));
  EXPECT_FALSE(unit.Zones.has_value());
  EXPECT_TRUE(unit.String().ends_with("Power consumption heating: N/A kWh\n")) << unit.String();
  EXPECT_EQ(peer.Requests().size(), 6u);
}

TEST(DaikinAirBase, WritesItsControlSettingsAndItsZones) {
  FakePeer peer({notFound(), notFound(), reply(kIdentity), reply(kModel), reply(kControl),
                 reply(kZones), reply("ret=OK"), reply("ret=OK"), reply("ret=PARAM NG"),
                 reply("ret=OK,f_auto=1")});
  Daikin unit(peer.Address());
  ASSERT_FALSE(Await(unit.Read({.Identity = true, .Control = true, .Zones = true})));
  unit.ControlInfo->Power.value = 0;
  ASSERT_FALSE(Await(unit.SetControlInfo()));
  EXPECT_EQ(peer.Requests().back(),
            getOf(peer,
                  "/skyfi/aircon/set_control_info?f_airside=0&f_auto=0&f_dir=0&f_rate=5&lpw=&"
                  "mode=2&pow=0&shum=--&stemp=24"));

  unit.Zones->InUse[1].On = true;
  ASSERT_FALSE(Await(unit.SetZones()));
  EXPECT_EQ(peer.Requests().back(),
            getOf(peer,
                  "/skyfi/aircon/set_zone_setting?zone_name=%4c%69%76%69%6e%67%3b%42%65%64%20%32%"
                  "3b%4b%69%64%73%3b%2d&zone_onoff=1%3b1%3b1%3b0"));
  EXPECT_EQ(Await(unit.SetZones()).Message(), "device returned error ret=PARAM NG");
  // A write must say ret=OK, whatever else it says.
  EXPECT_FALSE(Await(unit.SetZones()));
}

// What a client may offer of the modes and fan rates: what the model read
// with the control settings says, with no request of its own; no swing,
// special modes or demand control.
TEST(DaikinAirBase, ItsFeaturesAreTheModesAndFanRatesOfItsModel) {
  struct Case {
    std::string model;
    bool dehumidify;
    std::vector<std::string> fans;
  };
  const Case cases[] = {
      {"en_dry=1,frate_steps=3,en_frate_auto=1", true, {"A", "3", "5", "7"}},
      {"en_dry=0,frate_steps=2,en_frate_auto=0", false, {"3", "7"}},
      {"en_frate=0", true, {}},
      {"en_linear_zone=1", true, {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    FakePeer peer({notFound(), notFound(), reply(kIdentity),
                   reply("ret=OK,model=NOTSUPPORT,en_zone=0," + c.model), reply(kControl)});
    Daikin unit(peer.Address());
    ASSERT_FALSE(Await(unit.Read({.Identity = true, .Control = true})));
    Features features;
    ASSERT_FALSE(Await(unit.ReadFeatures(features)));
    EXPECT_EQ(features.Dehumidify, c.dehumidify);
    EXPECT_EQ(features.FanCodes, c.fans);
    EXPECT_FALSE(features.SwingVertical || features.SwingHorizontal || features.Powerful ||
                 features.Econo || features.Streamer || features.DemandControl);
    EXPECT_EQ(peer.Requests().size(), 5u);
  }
}

TEST(DaikinAirBase, OtherKindsHaveNoZonesToWrite) {
  FakePeer peer({reply("ret=OK,type=aircon"), reply("ret=OK,pow=1,mode=3,stemp=22")});
  Daikin unit(peer.Address());
  ASSERT_FALSE(Await(unit.Read({.Identity = true, .Control = true, .Zones = true})));
  EXPECT_EQ(unit.Kind(), UnitKind::kClassic);
  EXPECT_FALSE(unit.Zones.has_value());
  EXPECT_EQ(Await(unit.SetZones()).Message(),
            "no zones read from " + peer.Address() + " to write back");
  EXPECT_EQ(peer.Requests().size(), 2u);
}

}  // namespace
}  // namespace daikin

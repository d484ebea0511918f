// The unit handle against a scripted HTTP server on loopback.
#include "api/daikin.hpp"

#include <gtest/gtest.h>

#include "tests/support/await.hpp"
#include "tests/support/closed_port.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_peer.hpp"

namespace daikin {
namespace {

using support::Await;

using support::FakePeer;
using support::HttpReply;
using support::Step;

constexpr const char* kBasic = "ret=OK,type=aircon,ver=1_2_54,rev=1A2B3C,name=%4C%69%76%69%6E%67";
constexpr const char* kControl = "ret=OK,pow=1,mode=3,stemp=22.0,shum=0,f_rate=A,f_dir=0";
constexpr const char* kSensor = "ret=OK,htemp=24.0,hhum=-,otemp=--";
constexpr const char* kPower =
    "ret=OK,curr_day_cool=100/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1,"
    "curr_day_heat=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/45";

const std::string kIdentityText =
    "Name: Living\nType: aircon\nFirmware Version: 1.2.54\nRevision: 1A2B3C\n";
const std::string kUnitText =
    kIdentityText +
    "Power: On\nMode: Cool\nSet temperature: 22.0\nSet humidity: 0\nFan speed: Auto\n"
    "Fan louvre: Stopped\n"
    "Inside temperature: 24.0\nInside humidity: N/A\nOutside temperature: N/A\n"
    "Power consumption cooling: 12.3 kWh\nPower consumption heating: 4.5 kWh\n";
const std::string kEmptySensorText =
    "Inside temperature: 0.0\nInside humidity: 0\nOutside temperature: 0.0";

// Answers each endpoint with its reply above.
FakePeer::Responder wholeUnit() {
  return [](const std::string& head) {
    std::string target = support::RequestTarget(head);
    if (target == "/common/basic_info") return Step::Reply(HttpReply(kBasic));
    if (target == "/aircon/get_control_info") return Step::Reply(HttpReply(kControl));
    if (target == "/aircon/get_sensor_info") return Step::Reply(HttpReply(kSensor));
    if (target == "/aircon/get_day_power_ex") return Step::Reply(HttpReply(kPower));
    return Step::Reply(HttpReply("ret=OK,adv="));
  };
}

void readAll(Daikin& unit) {
  for (Error err : {Await(unit.GetBasicInfo()), Await(unit.GetControlInfo()),
                    Await(unit.GetSensorInfo()), Await(unit.GetPowerInfo())}) {
    ASSERT_FALSE(err) << err.Message();
  }
}

TEST(Daikin, ReadsTheUnitOverOneConnection) {
  FakePeer peer(wholeUnit());
  Daikin unit(peer.Address());
  EXPECT_EQ(unit.String(), "");
  ASSERT_FALSE(Await(unit.GetBasicInfo()));
  EXPECT_EQ(unit.String(), kIdentityText);
  readAll(unit);
  EXPECT_EQ(unit.String(), kUnitText);

  EXPECT_EQ(peer.Targets(),
            (std::vector<std::string>{"/common/basic_info", "/common/basic_info",
                                      "/aircon/get_control_info", "/aircon/get_sensor_info",
                                      "/aircon/get_day_power_ex"}));
  EXPECT_EQ(peer.Connections(), 1u);
  unit.CloseConnection();
  EXPECT_TRUE(peer.WaitForClosed(1));
}

TEST(Daikin, FailedRequestLeavesTheRecordsAsTheyWere) {
  auto peer = std::make_unique<FakePeer>(wholeUnit());
  const std::string address = peer->Address();
  Daikin unit(address);
  readAll(unit);
  unit.CloseConnection();
  const auto port = peer->Port();
  peer.reset();
  support::ClosedPort closed(port);  // nothing listens there any more
  unit.Limits.timeout = std::chrono::seconds(2);

  struct Read {
    boost::asio::awaitable<Error> (Daikin::*op)();
    std::string path;
  };
  const Read reads[] = {
      {&Daikin::GetBasicInfo, "/common/basic_info"},
      {&Daikin::GetControlInfo, "/aircon/get_control_info"},
      {&Daikin::GetSensorInfo, "/aircon/get_sensor_info"},
      {&Daikin::GetPowerInfo, "/aircon/get_day_power_ex"},
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(read.path);
    Error err = Await((unit.*read.op)());
    ASSERT_TRUE(err);
    const std::string prefix = "Get \"http://" + address + read.path + "\": ";
    EXPECT_EQ(err.Message().substr(0, prefix.size()), prefix);
    EXPECT_EQ(unit.String(), kUnitText);
  }
}

TEST(Daikin, ReplyThatFailsLeavesANewRecord) {
  struct Case {
    std::string status;
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"200 OK", "", "Have 0 rows of records, want just one"},
      {"200 OK", "ret=OK\nret=OK", "Have 2 rows of records, want just one"},
      {"200 OK", "ret=OK,htemp=\"2\"",
       "parse error on line 1, column 14: bare \" in non-quoted-field"},
      {"200 OK", "Page Not Found /aircon/get_sensor_info",
       "not a unit reply, no key=value field in \"Page Not Found /aircon/get_sensor_info\""},
      {"500 Internal Server Error", "ret=PARAM NG", "device returned error ret=PARAM NG"},
      {"200 OK", "ret=OK,hhum=AUTO",
       "Humidity: error parsing hhum=AUTO: cannot read \"AUTO\" as an integer: invalid syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FakePeer peer({Step::Reply(HttpReply("ret=OK,htemp=21.0,hhum=40,otemp=10.0")),
                   Step::Reply(HttpReply(c.body, c.status))});
    Daikin unit(peer.Address());
    ASSERT_FALSE(Await(unit.GetSensorInfo()));
    Error err = Await(unit.GetSensorInfo());
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.error);
    ASSERT_TRUE(unit.SensorInfo);
    EXPECT_EQ(unit.SensorInfo->String(), kEmptySensorText);
  }
}

TEST(Daikin, FailedFillKeepsWhatItGot) {
  FakePeer peer({Step::Reply(HttpReply("ret=OK,htemp=24.0,hhum=50,otemp=x"))});
  Daikin unit(peer.Address());
  Error err = Await(unit.GetSensorInfo());
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(),
            "Temperature: error parsing otemp=x: cannot read \"x\" as a number: invalid syntax");
  ASSERT_TRUE(unit.SensorInfo);
  // The pairs are visited in no fixed order: each is either applied or not yet.
  const SensorInfo& info = *unit.SensorInfo;
  EXPECT_TRUE(info.HomeTemperature.value == 24 || info.HomeTemperature.param.empty());
  EXPECT_TRUE(info.Humidity.value == 50 || info.Humidity.param.empty());
  EXPECT_TRUE(info.OutsideTemperature.param.empty());
}

TEST(Daikin, ReadsRepliesWhateverTheirStatus) {
  for (const char* status : {"500 Internal Server Error", "404 Not Found", "302 Found"}) {
    SCOPED_TRACE(status);
    FakePeer peer({Step::Reply(HttpReply(kSensor, status))});
    Daikin unit(peer.Address());
    ASSERT_FALSE(Await(unit.GetSensorInfo()));
    EXPECT_EQ(unit.SensorInfo->String(),
              "Inside temperature: 24.0\nInside humidity: N/A\nOutside temperature: N/A");
  }
}

// Adapters without this interface answer every path with an error page: the
// failure names the request and the status, not what the page holds.
TEST(Daikin, ARefusalThatIsNoUnitReplyNamesItsStatus) {
  struct Case {
    std::string status;
    std::string body;
    std::string cause;
  };
  const Case cases[] = {
      {"404 Not Found", "Page Not Found /common/basic_info", "404 Not Found"},
      {"403 Forbidden", "", "403 Forbidden"},
      {"500 Internal Server Error", "<html><body>error</body></html>", "500 Internal Server Error"},
      {"404 Nicht gefunden", "", "404 Not Found"},
      {"470 Custom", "ret=OK\nret=OK", "470"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    FakePeer peer({Step::Reply(HttpReply(c.body, c.status))});
    // Known to be classic: a unit of unknown kind would try JSON next.
    Daikin unit(peer.Address(), {.Kind = UnitKind::kClassic});
    const std::string url = "http://" + peer.Address();
    Error err = Await(unit.GetBasicInfo());
    EXPECT_EQ(err.Message(), "Get \"" + url + "/common/basic_info\": " + c.cause);
    EXPECT_TRUE(unit.BasicInfo) << "a reply came, so the record is new";

    unit.ControlInfo.emplace();
    ASSERT_FALSE(unit.ControlInfo->populate({{"pow", "0"}, {"mode", "3"}}));
    err = Await(unit.SetControlInfo());
    EXPECT_EQ(err.Message(),
              "Get \"" + url + "/aircon/set_control_info?pow=0&mode=3\": " + c.cause);
  }
}

TEST(Daikin, SetControlInfoWritesTheSettingsAndNeedsRetOk) {
  struct Case {
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"ret=OK,adv=", ""},
      {"ret=OK", ""},
      {"ret=PARAM NG", "device returned error ret=PARAM NG"},
      {"adv=", "device returned error ret="},
      {"ret=OK\nret=OK", "Have 2 rows of records, want just one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FakePeer peer({Step::Reply(HttpReply(kControl)), Step::Reply(HttpReply(c.body))});
    Daikin unit(peer.Address());
    ASSERT_FALSE(Await(unit.GetControlInfo()));
    unit.ControlInfo->Power.value = 0;
    ASSERT_FALSE(unit.ControlInfo->Mode.Decode("4"));
    ASSERT_FALSE(unit.ControlInfo->Fan.Decode("B"));
    ASSERT_FALSE(unit.ControlInfo->Temperature.Set("21.5"));
    const std::string before = unit.String();

    Error err = Await(unit.SetControlInfo());
    EXPECT_EQ(err.Message(), c.error);
    EXPECT_EQ(bool(err), !c.error.empty());
    EXPECT_EQ(unit.String(), before);
    ASSERT_EQ(peer.Requests().size(), 2u);
    EXPECT_EQ(peer.Targets()[1],
              "/aircon/set_control_info?pow=0&mode=4&f_rate=B&f_dir=0&stemp=21.5&shum=0");
    EXPECT_EQ(peer.Connections(), 1u);
  }
}

// Units whose basic_info says lpw_flag=1 refuse a write without lpw=.
TEST(Daikin, SetControlInfoSendsLpwToTheUnitsThatAskForIt) {
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    FakePeer peer({Step::Reply(HttpReply(std::string(kBasic) + ",lpw_flag=" + flag)),
                   Step::Reply(HttpReply(kControl)), Step::Reply(HttpReply("ret=OK"))});
    Daikin unit(peer.Address(), {.Kind = UnitKind::kClassic});
    ASSERT_FALSE(Await(unit.GetBasicInfo()));
    ASSERT_FALSE(Await(unit.GetControlInfo()));
    unit.ControlInfo->Power.value = 0;
    ASSERT_FALSE(Await(unit.SetControlInfo()));
    const std::string query = "pow=0&mode=3&f_rate=A&f_dir=0&stemp=22.0&shum=0";
    EXPECT_EQ(peer.Targets().back(),
              "/aircon/set_control_info?" + query + (std::string(flag) == "1" ? "&lpw=" : ""));
  }
}

TEST(Daikin, SetControlInfoWithoutPowerOrModeSendsNothing) {
  FakePeer peer({Step::Reply(HttpReply("ret=OK,pow=1,stemp=22.0"))});
  Daikin unit(peer.Address());
  ASSERT_FALSE(Await(unit.GetControlInfo()));
  unit.ControlInfo->Power.value = 0;
  EXPECT_EQ(Await(unit.SetControlInfo()).Message(),
            "cannot write back the control settings: the unit reported no mode");
  EXPECT_EQ(peer.Requests().size(), 1u);
}

TEST(Daikin, SetControlInfoWithoutSettingsSendsNothing) {
  FakePeer peer(wholeUnit());
  Daikin unit(peer.Address());
  Error err = Await(unit.SetControlInfo());
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "no control settings read from " + peer.Address() + " to write back");
  EXPECT_EQ(peer.Connections(), 0u);
}

// A classic unit's model reply is read only for what a switch asks besides
// its control settings, and what it says refuses before anything is written.
TEST(Daikin, FitFeaturesReadsTheModelOnlyWhenAskedForSomething) {
  const std::string model = "ret=OK,s_fdir=1,en_fdir=1,dmnd=0";
  FakePeer peer([&](const std::string& head) {
    if (support::RequestTarget(head) == "/aircon/get_model_info") {
      return Step::Reply(HttpReply(model));
    }
    return wholeUnit()(head);
  });
  Daikin unit(peer.Address());
  ASSERT_FALSE(Await(unit.Read({.Identity = true, .Control = true})));
  const size_t reads = peer.Requests().size();

  FeatureSettings nothing;
  EXPECT_FALSE(Await(unit.FitFeatures(nothing)));
  EXPECT_EQ(peer.Requests().size(), reads);

  FeatureSettings both{.Swing = 3};
  EXPECT_EQ(Await(unit.FitFeatures(both)).Message(),
            "cannot set swing both: the unit supports swing off and vertical");
  FeatureSettings vertical{.Swing = 1, .DemandCap = 0};
  EXPECT_FALSE(Await(unit.FitFeatures(vertical)));
  EXPECT_EQ(vertical.Swing, 1);
  EXPECT_FALSE(vertical.DemandCap) << "nothing to stop: no request";
  // The control reply of this unit has no adv: no special modes.
  FeatureSettings powerful{.Powerful = true};
  EXPECT_EQ(Await(unit.FitFeatures(powerful)).Message(),
            "cannot set powerful on: the unit has no special modes");
  EXPECT_EQ(peer.Targets().size(), reads + 3);
  EXPECT_EQ(peer.Targets().back(), "/aircon/get_model_info");
}

TEST(Daikin, FitFeaturesFailsWhenTheModelCannotBeRead) {
  FakePeer peer([](const std::string& head) {
    if (support::RequestTarget(head) == "/aircon/get_model_info") {
      return Step::Reply(HttpReply("ret=NG", "404 Not Found"));
    }
    return wholeUnit()(head);
  });
  Daikin unit(peer.Address());
  ASSERT_FALSE(Await(unit.Read({.Identity = true, .Control = true})));
  FeatureSettings wanted{.Swing = 0};
  EXPECT_EQ(Await(unit.FitFeatures(wanted)).Message(), "device returned error ret=NG");
}

// Special modes and demand control are requests of their own, each of which
// the unit must confirm; units that want lpw= get it last, as on the
// control write.
TEST(Daikin, SpecialModesAndDemandControlAreRequestsOfTheirOwn) {
  const std::string modes = "/aircon/set_special_mode?";
  const std::string demand = "/aircon/set_demand_control?";
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    const std::string lpw = std::string(flag) == "1" ? "&lpw=" : "";
    std::string answer = "ret=OK,adv=";
    FakePeer peer([&](const std::string& head) {
      std::string target = support::RequestTarget(head);
      if (target == "/common/basic_info") {
        return Step::Reply(HttpReply(std::string(kBasic) + ",lpw_flag=" + flag));
      }
      if (target.starts_with(modes) || target.starts_with(demand)) {
        return Step::Reply(HttpReply(answer));
      }
      return wholeUnit()(head);
    });
    Daikin unit(peer.Address());
    ASSERT_FALSE(Await(unit.Read({.Identity = true, .Control = true})));
    EXPECT_FALSE(Await(unit.SetSpecialMode(SpecialMode::kPowerful, true)));
    EXPECT_FALSE(Await(unit.SetSpecialMode(SpecialMode::kEcono, false)));
    EXPECT_FALSE(Await(unit.SetSpecialMode(SpecialMode::kStreamer, true)));
    EXPECT_FALSE(Await(unit.SetDemandControl(45)));
    EXPECT_FALSE(Await(unit.SetDemandControl(0)));
    answer = "ret=PARAM NG";
    EXPECT_EQ(Await(unit.SetDemandControl(100)).Message(), "device returned error ret=PARAM NG");
    answer = "adv=2";
    EXPECT_EQ(Await(unit.SetSpecialMode(SpecialMode::kPowerful, true)).Message(),
              "device returned error ret=");

    std::vector<std::string> sent = peer.Targets();
    sent.erase(sent.begin(), sent.begin() + 2);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        modes + "spmode_kind=1&set_spmode=1" + lpw,
                        modes + "spmode_kind=2&set_spmode=0" + lpw,
                        modes + "spmode_kind=0&set_spmode=1" + lpw,
                        demand + "en_demand=1&mode=0&type=1&max_pow=45" + lpw,
                        demand + "en_demand=0" + lpw,
                        demand + "en_demand=1&mode=0&type=1&max_pow=100" + lpw,
                        modes + "spmode_kind=1&set_spmode=1" + lpw,
                    }));
  }
}

TEST(Daikin, RequestsKeepTheHandlesTimeLimit) {
  FakePeer peer({Step::Hang()});
  Daikin unit(peer.Address());
  unit.Limits.timeout = std::chrono::milliseconds(200);
  auto start = std::chrono::steady_clock::now();
  Error err = Await(unit.GetBasicInfo());
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message().rfind("Get \"http://" + peer.Address() + "/common/basic_info\": ", 0),
            0u);
  EXPECT_FALSE(unit.BasicInfo);
  EXPECT_LT(took, std::chrono::seconds(5));  // far above the limit: only a guard against a hang
}

}  // namespace
}  // namespace daikin

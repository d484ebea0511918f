// The unit handle with units of the newer firmware, against a scripted HTTP
// server on loopback: how it finds a unit's kind, and what it sends.
#include <gtest/gtest.h>

#include "tests/support/await.hpp"

#include <string>
#include <vector>

#include "api/daikin.hpp"
#include "api/dsiot/records.hpp"
#include "tests/support/fake_peer.hpp"
#include "tests/support/with_address.hpp"

namespace daikin {
namespace {

using support::Await;

using support::FakePeer;
using support::HttpReply;
using support::Step;

const std::string kIdentity =
    R"({"responses":[{"fr":"/dsiot/edge.adp_i","pc":{"pn":"adp_i","pch":[)"
    R"({"pn":"ver","pv":"3_12_3"},{"pn":"rev","pv":"6714e2aa"}]},"rsc":2000},)"
    R"({"fr":"/dsiot/edge.adp_d","pc":{"pn":"adp_d","pch":[{"pn":"name","pv":"Living"}]},"rsc":2000},)"
    R"({"fr":"/dsiot/edge.dev_i","pc":{"pn":"dev_i","pch":[{"pn":"type","pv":"RA"}]},"rsc":2000}]})";
const std::string kIndoor =
    R"({"fr":"/dsiot/edge/adr_0100.dgc_status","pc":{"pn":"dgc_status","pch":[{"pn":"e_1002",)"
    R"("pch":[{"pn":"e_A002","pch":[{"pn":"p_01","pv":"01"}]},{"pn":"e_3001","pch":[)"
    R"({"pn":"p_01","pv":"0200"},{"pn":"p_02","pv":"32"},{"pn":"p_09","pv":"0A00"}]},)"
    R"({"pn":"e_A00B","pch":[{"pn":"p_01","pv":"18"},{"pn":"p_02","pv":"3c"}]}]}]},"rsc":2000})";
const std::string kControl = R"({"responses":[)" + kIndoor + "]}";
const std::string kSensors =
    R"({"responses":[)" + kIndoor +
    R"(,{"fr":"/dsiot/edge/adr_0200.dgc_status","pc":{"pn":"dgc_status","pch":[{"pn":"e_1003",)"
    R"("pch":[{"pn":"e_A00D","pch":[{"pn":"p_01","pv":"F9FF"}]}]}]},"rsc":2000}]})";
const std::string kEnergy =
    R"({"responses":[{"fr":"/dsiot/edge/adr_0100.i_power.week_power","pc":{"pn":"week_power",)"
    R"("pch":[{"pn":"datas","pv":[0,900,1300]},{"pn":"datas2","pv":[0,0,1000]}]},"rsc":2000}]})";
const std::string kWritten =
    R"({"responses":[{"fr":"/dsiot/edge/adr_0100.dgc_status","rsc":2004}]})";

Step notFound() { return Step::Reply(HttpReply("", "404 Not Found")); }
Step json(const std::string& body) {
  return Step::Reply(HttpReply(body, "200 OK", "Content-Type: application/json\r\n"));
}

std::string postOf(const FakePeer& peer, const std::string& body) {
  return "POST /dsiot/multireq HTTP/1.1\r\nHost: " + peer.Address() +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string getOf(const FakePeer& peer, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: " + peer.Address() + "\r\n\r\n";
}

TEST(DaikinJson, IsFoundWithOneMoreRequestAndReadInFour) {
  FakePeer peer({notFound(), json(kIdentity), json(kControl), json(kSensors), json(kEnergy),
                 json(kIdentity)});
  Daikin unit(peer.Address());
  for (Error err : {Await(unit.GetBasicInfo()), Await(unit.GetControlInfo()),
                    Await(unit.GetSensorInfo()), Await(unit.GetPowerInfo())}) {
    ASSERT_FALSE(err) << err.Message();
  }
  EXPECT_EQ(unit.Kind(), UnitKind::kDsiot);
  EXPECT_EQ(unit.String(),
            "Name: Living\nType: RA\nFirmware Version: 3.12.3\nRevision: 6714e2aa\n"
            "Power: On\nMode: Cool\nSet temperature: 25.0\nSet humidity: N/A\nFan speed: Auto\n"
            "Fan louvre: Stopped\n"
            "Inside temperature: 24.0\nInside humidity: 60\nOutside temperature: -3.5\n"
            "Power consumption cooling: 1.0 kWh\nPower consumption heating: 0.3 kWh\n");
  EXPECT_EQ(peer.Requests(),
            (std::vector<std::string>{getOf(peer, "/common/basic_info"),
                                      postOf(peer, dsiot::readRequest(dsiot::kIdentityPaths)),
                                      postOf(peer, dsiot::readRequest(dsiot::kControlPaths)),
                                      postOf(peer, dsiot::readRequest(dsiot::kSensorPaths)),
                                      postOf(peer, dsiot::readRequest(dsiot::kEnergyPaths))}));
  EXPECT_EQ(peer.Connections(), 1u);

  // The kind holds: the next identity read goes straight to JSON.
  ASSERT_FALSE(Await(unit.GetBasicInfo()));
  EXPECT_EQ(peer.Requests().size(), 6u);
}

TEST(DaikinJson, TriesJsonOnlyAfterAnErrorStatusWithoutAUnitReply) {
  struct Case {
    const char* name;
    std::vector<Step> script;
    UnitKind kind;
    std::string error;  // ADDR for the peer's address
    std::size_t requests;
  };
  const std::string neither =
      "ADDR answers neither the classic, the JSON nor the AirBase interface: ";
  const Case cases[] = {
      {"classic", {Step::Reply(HttpReply("ret=OK,type=aircon"))}, UnitKind::kClassic, "", 1},
      {"classic error under 404",
       {Step::Reply(HttpReply("ret=NG", "404 Not Found"))},
       UnitKind::kClassic,
       "device returned error ret=NG",
       1},
      {"no unit reply under 200",
       {Step::Reply(HttpReply(""))},
       UnitKind::kUnknown,
       "Have 0 rows of records, want just one",
       1},
      {"no reply",
       {Step::Close()},
       UnitKind::kUnknown,
       "Get \"http://ADDR/common/basic_info\": connection closed before the reply",
       1},
      {"json under 403",
       {Step::Reply(HttpReply("", "403 Forbidden")), json(kIdentity)},
       UnitKind::kDsiot,
       "",
       2},
      {"neither",
       {notFound(), notFound(), notFound()},
       UnitKind::kUnknown,
       neither + "Get \"http://ADDR/common/basic_info\": 404 Not Found; "
                 "Post \"http://ADDR/dsiot/multireq\": 404 Not Found; "
                 "Get \"http://ADDR/skyfi/common/basic_info\": 404 Not Found",
       3},
      {"json without responses",
       {notFound(), json("{}"), notFound()},
       UnitKind::kUnknown,
       neither + "Get \"http://ADDR/common/basic_info\": 404 Not Found; "
                 "not a JSON unit reply: no \"responses\" list; "
                 "Get \"http://ADDR/skyfi/common/basic_info\": 404 Not Found",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer(c.script);
    Daikin unit(peer.Address());
    unit.Limits.timeout = std::chrono::seconds(2);
    unit.Retries.pauses.clear();  // what one reply tells of the kind
    std::string error = support::WithAddress(c.error, peer.Address());
    Error err = Await(unit.GetBasicInfo());
    EXPECT_EQ(err.Message(), error);
    // The request's failure, and the one of all three, name the unit; a
    // unit's reply does not.
    EXPECT_EQ(err.NamesSubject(), c.error.starts_with("Get ") || c.error.starts_with(neither));
    EXPECT_EQ(unit.Kind(), c.kind);
    EXPECT_EQ(peer.Requests().size(), c.requests);
  }
}

// A kind remembered from before is asked first; only an error status
// without a reply of its own sends the read through the others, in their
// usual order, and the failure still names them in that order.
TEST(DaikinJson, ARememberedKindIsAskedFirst) {
  const std::string classicIdentity = "ret=OK,type=aircon";
  const std::string airBaseIdentity = "ret=OK,type=aircon,name=%44";
  struct Case {
    const char* name;
    UnitKind remembered;
    std::vector<Step> script;
    UnitKind kind;
    std::vector<std::string> targets;
    std::string error;  // ADDR for the peer's address
  };
  const Case cases[] = {
      {"a JSON unit, as remembered",
       UnitKind::kDsiot,
       {json(kIdentity)},
       UnitKind::kDsiot,
       {"/dsiot/multireq"},
       ""},
      {"a classic unit where a JSON one was",
       UnitKind::kDsiot,
       {notFound(), Step::Reply(HttpReply(classicIdentity))},
       UnitKind::kClassic,
       {"/dsiot/multireq", "/common/basic_info"},
       ""},
      {"a JSON unit where an AirBase one was",
       UnitKind::kAirBase,
       {notFound(), notFound(), json(kIdentity)},
       UnitKind::kDsiot,
       {"/skyfi/common/basic_info", "/common/basic_info", "/dsiot/multireq"},
       ""},
      {"an AirBase unit, as remembered",
       UnitKind::kAirBase,
       {Step::Reply(HttpReply(airBaseIdentity))},
       UnitKind::kAirBase,
       {"/skyfi/common/basic_info"},
       ""},
      {"no reply: nothing else is tried",
       UnitKind::kDsiot,
       {Step::Close()},
       UnitKind::kUnknown,
       {"/dsiot/multireq"},
       "Post \"http://ADDR/dsiot/multireq\": connection closed before the reply"},
      {"none of them",
       UnitKind::kAirBase,
       {notFound(), notFound(), notFound()},
       UnitKind::kUnknown,
       {"/skyfi/common/basic_info", "/common/basic_info", "/dsiot/multireq"},
       "ADDR answers neither the classic, the JSON nor the AirBase interface: "
       "Get \"http://ADDR/common/basic_info\": 404 Not Found; "
       "Post \"http://ADDR/dsiot/multireq\": 404 Not Found; "
       "Get \"http://ADDR/skyfi/common/basic_info\": 404 Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer(c.script);
    Daikin unit(peer.Address(), {.Remembered = c.remembered});
    unit.Limits.timeout = std::chrono::seconds(2);
    unit.Retries.pauses.clear();
    std::string error = c.error;
    for (auto at = error.find("ADDR"); at != error.npos; at = error.find("ADDR")) {
      error.replace(at, 4, peer.Address());
    }
    EXPECT_EQ(Await(unit.GetBasicInfo()).Message(), error);
    EXPECT_EQ(unit.Kind(), c.kind);
    std::vector<std::string> targets;
    for (const std::string& head : peer.Requests()) targets.push_back(support::RequestTarget(head));
    EXPECT_EQ(targets, c.targets);
  }
}

TEST(DaikinJson, WritesOnlyThePowerToSwitchOff) {
  FakePeer peer({notFound(), json(kIdentity), json(kControl), json(kWritten),
                 json(R"({"responses":[{"fr":"/dsiot/edge/adr_0100.dgc_status","rsc":4000}]})"),
                 Step::Reply(HttpReply("", "500 Internal Server Error"))});
  Daikin unit(peer.Address());
  ASSERT_FALSE(Await(unit.GetBasicInfo()));
  ASSERT_FALSE(Await(unit.GetControlInfo()));
  unit.ControlInfo->Power.value = 0;
  ASSERT_FALSE(Await(unit.SetControlInfo()));
  const dsiot::Setting off[] = {{"e_1002/e_A002/p_01", "00"}};
  EXPECT_EQ(peer.Requests().back(),
            postOf(peer, dsiot::writeRequest(dsiot::kIndoorStatus, dsiot::kStatusRoot, off)));
  EXPECT_EQ(Await(unit.SetControlInfo()).Message(),
            "device returned error rsc=4000 from /dsiot/edge/adr_0100.dgc_status");
  EXPECT_EQ(Await(unit.SetControlInfo()).Message(),
            "Post \"http://" + peer.Address() + "/dsiot/multireq\": 500 Internal Server Error");
  EXPECT_EQ(unit.ControlInfo->String(),
            "Power: Off\nMode: Cool\nSet temperature: 25.0\nSet humidity: N/A\nFan speed: Auto\n"
            "Fan louvre: Stopped");
}

}  // namespace
}  // namespace daikin

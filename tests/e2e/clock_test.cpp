// Units whose clock was never set, against brisko-sim --clock unset: their
// status without energy figures, brisko clock setting them, and what each
// kind of unit does with it, in every output.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/joined.hpp"
#include "tests/support/output_checks.hpp"

namespace e2e {
namespace {

using Json = nlohmann::json;
using Words = std::vector<std::string>;

// FixedUnit's settings and sensors, its energy as the unit answers it.
Words unitWithoutClock(Words more = {}) {
  Words options = {"--mode-placeholders=off",
                   "--state",
                   "pow=1&mode=3&stemp=24.0&shum=0&f_rate=A&f_dir=0",
                   "--fault",
                   "/aircon/get_sensor_info=body=" + kSensorReply,
                   "--clock",
                   "unset"};
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

std::string blockWithoutEnergy(const std::string& address) {
  std::string block = FixedUnitBlock(address);
  block.replace(block.find("Power consumption cooling"), std::string::npos,
                "Power consumption cooling: N/A kWh\nPower consumption heating: N/A kWh\n\n");
  return block;
}

std::string unsetWarning(const std::string& address) {
  return WarnLine(address +
                  ": the unit's clock is not set, so it keeps no energy figures; brisko clock "
                  "sets it");
}

std::vector<std::string> withPart(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

// The moment of a notify_date_time request line, in UTC as it says.
std::chrono::system_clock::time_point notifiedMoment(const std::string& request) {
  const std::string date = "date=";
  const std::string time = "&zone=GMT&time=";
  auto at = request.find(date);
  EXPECT_NE(at, std::string::npos) << request;
  std::tm parts{};
  std::string text = request.substr(at + date.size(), 10) + " " +
                     request.substr(at + date.size() + 10 + time.size(), 8);
  EXPECT_EQ(request.substr(at + date.size() + 10, time.size()), time) << request;
  EXPECT_NE(strptime(text.c_str(), "%Y/%m/%d %H:%M:%S", &parts), nullptr) << text;
  return std::chrono::system_clock::from_time_t(timegm(&parts));
}

TEST(Clock, AUnitWithoutAClockIsReadWithoutEnergyUntilBriskoClockSetsIt) {
  TempDir dir;
  Sim unit(unitWithoutClock());
  auto before = Brisko({"status", "-q", "-a", unit.address()}, dir);
  EXPECT_EQ(before.exit_code, 0) << before.err;
  EXPECT_EQ(before.err, "");
  EXPECT_EQ(before.out, unsetWarning(unit.address()) + blockWithoutEnergy(unit.address()));

  auto from = std::chrono::system_clock::now();
  auto set = Brisko({"clock", "-q", "-a", unit.address()}, dir);
  auto to = std::chrono::system_clock::now();
  EXPECT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.out, "Setting the clock of " + unit.address() + "\n");
  EXPECT_EQ(set.err, "");

  auto after = Brisko({"status", "-q", "-a", unit.address()}, dir);
  EXPECT_EQ(after.exit_code, 0) << after.err;
  EXPECT_TRUE(after.out.starts_with("Current " + unit.address() + ":\n")) << after.out;
  EXPECT_EQ(after.out.find("N/A kWh"), std::string::npos) << after.out;

  // Set now: no write, unless forced.
  auto again = Brisko({"clock", "-q", "-a", unit.address()}, dir);
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "");
  auto forced = Brisko({"clock", "-q", "--force", "-a", unit.address()}, dir);
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(forced.out, "Setting the clock of " + unit.address() + "\n");

  std::vector<std::string> requests = unit.Requests();
  std::vector<std::string> writes = withPart(requests, "notify_date_time");
  ASSERT_EQ(writes.size(), 2u) << support::Joined(requests);
  // The clock's read, the write, the read back: as pydaikin sets it, in UTC.
  std::vector<std::string> clockTurn = withPart(requests, "/common/");
  ASSERT_GE(clockTurn.size(), 5u);
  EXPECT_EQ(clockTurn[2], "GET /common/basic_info HTTP/1.1");
  EXPECT_EQ(clockTurn[3], "GET /common/get_datetime HTTP/1.1");
  EXPECT_TRUE(clockTurn[4].starts_with("GET /common/notify_date_time?date=")) << clockTurn[4];
  EXPECT_EQ(clockTurn[4].size(),
            std::string("GET /common/notify_date_time?date=2026/01/04&zone=GMT&time=09:05:07 "
                        "HTTP/1.1")
                .size());
  auto moment = notifiedMoment(writes[0]);
  EXPECT_GE(moment, std::chrono::floor<std::chrono::seconds>(from)) << writes[0];
  EXPECT_LE(moment, to) << writes[0];
}

// The unit's clock words the warning; a unit that keeps no figures with its
// clock set says only ret=NG.
TEST(Clock, TheWarningSaysWhatTheUnitsClockSays) {
  TempDir dir;
  Sim unit(FixedUnit({"--fault", "/aircon/get_day_power_ex=body=ret=NG"}));
  auto status = Brisko({"status", "-q", "-a", unit.address()}, dir);
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.out, WarnLine(unit.address() + ": the unit gives no energy figures (ret=NG)") +
                            blockWithoutEnergy(unit.address()));
  // Any other failure of the energy read is an error, as ever.
  Sim refusing(FixedUnit({"--fault", "/aircon/get_day_power_ex=body=ret=PARAM NG"}));
  auto refused = Brisko({"status", "-q", "-a", refusing.address()}, dir);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, ErrorLine(refusing.address() + ": device returned error ret=PARAM NG"));
}

// For scripts: the energy members null and the energy gauge left out, the
// unit up; each clock turn one object.
TEST(Clock, JsonAndPrometheusOfAUnitWithoutAClock) {
  TempDir dir;
  Sim unit(unitWithoutClock());
  auto json = Brisko({"status", "-q", "-o", "json", "-a", unit.address()}, dir);
  EXPECT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.err, unsetWarning(unit.address()));
  Json object = Json::parse(json.out);
  EXPECT_EQ(object["energy_today"], (Json{{"cooling", nullptr}, {"heating", nullptr}}));
  EXPECT_EQ(object["inside_temperature"], 23.5);

  auto prometheus = Brisko({"status", "-q", "-o", "prometheus", "-a", unit.address()}, dir);
  EXPECT_EQ(prometheus.exit_code, 0) << prometheus.err;
  EXPECT_EQ(support::PromtoolProblems(prometheus.out), "");
  EXPECT_EQ(prometheus.out.find("daikin_energy_today_joules"), std::string::npos);
  auto samples = support::Samples(prometheus.out);
  EXPECT_EQ(samples["daikin_up{address=\"" + unit.address() + "\",name=\"Living room\",mac=\"" +
                    Json::parse(json.out)["mac"].get<std::string>() + "\"}"],
            1);

  std::string lines = json.out;
  for (int round = 0; round < 2; ++round) {
    auto clock = Brisko({"clock", "-q", "-o", "json", "-a", unit.address()}, dir);
    EXPECT_EQ(clock.exit_code, 0) << clock.err;
    Json told = Json::parse(clock.out);
    EXPECT_EQ(told["command"], "clock");
    EXPECT_EQ(told["kind"], "classic");
    EXPECT_EQ(told["name"], "Living room");
    EXPECT_EQ(told["set"], round == 0);
    lines += clock.out;
  }
  EXPECT_EQ(support::SchemaProblems(lines), "");
}

// Each way a clock turn fails is one error line naming the unit, exit 1,
// and an object with set false.
TEST(Clock, AClockThatCannotBeReadOrSetIsAnError) {
  struct Case {
    const char* what;
    Words sim;
    std::string error;
  };
  const Case cases[] = {
      {"the write refused", unitWithoutClock({"--fault", "/common/notify_date_time=ret=PARAM NG"}),
       ": could not set the clock: device returned error ret=PARAM NG"},
      {"the write taken, the clock still not set",
       unitWithoutClock({"--fault", "/common/get_datetime=body=ret=OK,sta=0,cur=-"}),
       ": the unit took the time, but says its clock is still not set"},
      {"the clock not read", unitWithoutClock({"--fault", "/common/get_datetime=ret=NG"}),
       ": device returned error ret=NG"},
  };
  std::string lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // A unit of its own for each run: a refused answer may hide a write
    // the unit carried out.
    Sim unit(c.sim);
    auto text = Brisko({"clock", "-q", "-a", unit.address()}, dir);
    EXPECT_EQ(text.exit_code, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, ErrorLine(unit.address() + c.error));
    Sim again(c.sim);
    auto json = Brisko({"clock", "-q", "-o", "json", "-a", again.address()}, dir);
    EXPECT_EQ(json.exit_code, 1);
    Json object = Json::parse(json.out);
    EXPECT_EQ(object["set"], false);
    EXPECT_EQ(object["error"], again.address() + c.error);
    lines += json.out;
  }
  EXPECT_EQ(support::SchemaProblems(lines), "");
}

// An AirBase unit keeps its clock under /skyfi; a JSON unit has none that is
// known, which is one line and no failure.
TEST(Clock, EachKindOfUnitWithItsClockOrWithout) {
  TempDir dir;
  Sim airBase({"--protocol", "airbase", "--clock", "unset"});
  auto set = Brisko({"clock", "-q", "-a", airBase.address()}, dir);
  EXPECT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.out, "Setting the clock of " + airBase.address() + "\n");
  EXPECT_EQ(withPart(airBase.Requests(), "/skyfi/common/notify_date_time?date=").size(), 1u);

  Sim json({"--protocol", "dsiot"});
  auto none = Brisko({"clock", "-a", json.address()}, dir);
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(none.out, Intro() + InfoLine(json.address() +
                                         ": this kind of unit (dsiot) has no clock that brisko "
                                         "can set"));
  auto quiet = Brisko({"clock", "-q", "-o", "json", "-a", json.address()}, dir);
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(Json::parse(quiet.out)["set"], false);
  EXPECT_EQ(withPart(json.Requests(), "datetime").size(), 0u);
}

// Discovery finds the units; only the one whose clock is not set is set.
class ClockByDiscoveryTest : public SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    ASSERT_NO_FATAL_FAILURE(StartUnits("ck", "10.217.0", {unitWithoutClock(), FixedUnit()}));
  }
};

TEST_F(ClockByDiscoveryTest, SetsTheUnitsThatNeedItAndLeavesTheOthers) {
  auto clock = InClient({"clock", "-q"});
  EXPECT_EQ(clock.exit_code, 0) << clock.err;
  EXPECT_EQ(clock.out, "Setting the clock of " + Unit(1) + "\n");
  EXPECT_EQ(withPart(sims_[0]->Requests(), "notify_date_time").size(), 1u);
  EXPECT_EQ(withPart(sims_[1]->Requests(), "notify_date_time").size(), 0u);
}

}  // namespace
}  // namespace e2e

// brisko against AirBase units (brisko-sim --protocol airbase): their
// block, their switches in their own codes, their zones; and one of each
// kind of unit on the test network, read by one status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/output_checks.hpp"
#include "tests/support/with_address.hpp"

namespace e2e {
namespace {

// Tests rely on this order: status lists the zones in it, and so do the switch messages, whatever
// order the flags had. The third name carries a letter outside ASCII for the cases on upper and
// lower case.
const std::string kZones = "Living,Bed 2,Küche";

// Options in more go behind the defaults, so a case can pass a second --state or add a --fault.
// The starting state uses other numbers than the unit's own requests: mode=3 and f_rate=5 here
// come back as mode=2 and f_rate=3 in the set_control_info queries below.
std::vector<std::string> airBaseUnit(std::vector<std::string> more = {}) {
  std::vector<std::string> options = {
      "--protocol", "airbase", "--seed",  "5",
      "--name",     "Ducted",  "--state", "pow=1&mode=3&stemp=24.0&f_rate=5"};
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// Puts --zones ahead of the caller's options and hands both to airBaseUnit, so the final order is
// defaults, zones, then more.
std::vector<std::string> zonedUnit(std::vector<std::string> more = {}) {
  std::vector<std::string> options = {"--zones", kZones};
  options.insert(options.end(), more.begin(), more.end());
  return airBaseUnit(options);
}

// The identity and control lines of the block; the readings after them
// move with the simulated climate.
std::string blockHead(const std::string& address, const std::string& control) {
  return "Current " + address +
         ":\nName: Ducted\nType: aircon\nFirmware Version: 1.14.88\nRevision: 4F2A9C1\n" + control;
}

// How the state in airBaseUnit reads in the block: f_rate=5 shows as fan speed 3, the unit's own
// code.
const std::string kCooling =
    "Power: On\nMode: Cool\nSet temperature: 24.0\nSet humidity: N/A\nFan speed: 3\n"
    "Fan louvre: Stopped\n";

// Matches by prefix and keeps the order of arrival. The prefix decides how much is counted: one
// ending in "set_" takes control and zone writes together, one ending in "set_control_info?" takes
// control writes alone.
std::vector<std::string> requestsFor(const std::vector<std::string>& requests,
                                     const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& request : requests) {
    if (request.starts_with(start)) found.push_back(request);
  }
  return found;
}

// Takes the arguments by value and appends to the copy, so a case's own args stay as they were for
// traces and later checks.
std::vector<std::string> run(std::vector<std::string> args, const Sim& sim) {
  args.insert(args.end(), {"-q", "--address", sim.address()});
  return args;
}

TEST(AirBaseUnit, StatusShowsTheSameBlockAndItsZones) {
  for (bool zoned : {true, false}) {
    SCOPED_TRACE(zoned ? "zones" : "no zones");
    TempDir dir;
    Sim sim(zoned ? zonedUnit() : airBaseUnit());
    auto status = Brisko(run({"status"}, sim), dir);
    EXPECT_EQ(status.exit_code, 0) << status.err;
    EXPECT_EQ(status.err, "");
    EXPECT_TRUE(status.out.starts_with(blockHead(sim.address(), kCooling))) << status.out;
    // The line feeds on both sides tie each match to a whole line, and the count of 1 also catches
    // a line printed twice.
    for (const char* line : {"\nInside humidity: N/A\n", "\nPower consumption cooling: N/A kWh\n",
                             "\nPower consumption heating: N/A kWh\n"}) {
      EXPECT_EQ(Count(status.out, line), 1u) << line;
    }
    // With zones, their line stands between the last reading and the blank line that closes the
    // block; without zones, the heating line is the last one.
    std::string end =
        zoned ? "N/A kWh\nZones: Living on, Bed 2 on, Küche on\n\n" : "heating: N/A kWh\n\n";
    EXPECT_TRUE(status.out.ends_with(end)) << status.out;
    // The block's middle moves with the climate and is not compared, so the number of lines guards
    // it: 17, and one more for the zones.
    EXPECT_EQ(Count(status.out, "\n"), zoned ? 18u : 17u);

    // The classic and the JSON path first, then /skyfi; no zones asked of a
    // unit whose model says none is in use.
    auto requests = sim.Requests();
    std::vector<std::string> paths;
    // Cuts " HTTP/1.1" off each request. The search starts at index 5 to get past the blank after
    // the method, which is at index 3 in "GET /..." and at index 4 in "POST /...".
    for (const std::string& request : requests)
      paths.push_back(request.substr(0, request.find(' ', 5)));
    std::vector<std::string> expected = {"GET /common/basic_info",
                                         "POST /dsiot/multireq",
                                         "GET /skyfi/common/basic_info",
                                         "GET /skyfi/aircon/get_model_info",
                                         "GET /skyfi/aircon/get_control_info",
                                         "GET /skyfi/aircon/get_sensor_info"};
    if (zoned) expected.push_back("GET /skyfi/aircon/get_zone_setting");
    EXPECT_EQ(paths, expected);
  }
}

// Each case pins the whole query, so the fields a command does not name must be sent too, with the
// values the unit has.
TEST(AirBaseUnit, OnAndOffWriteItsOwnCodes) {
  struct Case {
    std::vector<std::string> args;
    std::string query;   // of set_control_info
    std::string status;  // the control lines afterwards
  };
  // Fan values map down by two: --fan 3, 5 and 7 are f_rate 1, 3 and 5, while A sets f_auto=1 and
  // leaves f_rate at 3. Modes map as 0 to 3, 2 to 7, 3 to 2, 4 to 1 and 6 to 0. A temperature from
  // the command line goes out as 22.0, one not given as 24, and the change to Auto expects 25 with
  // no --temperature at all.
  const Case cases[] = {
      {{"off"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=3&lpw=&mode=2&pow=0&shum=--&stemp=24",
       "Power: Off\nMode: Cool\nSet temperature: 24.0\n"},
      {{"on", "--temperature", "22", "--mode", "4", "--fan", "7"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=5&lpw=&mode=1&pow=1&shum=--&stemp=22.0",
       "Power: On\nMode: Heat\nSet temperature: 22.0\nSet humidity: N/A\nFan speed: 5\n"},
      {{"on", "-f", "A"},
       "f_airside=0&f_auto=1&f_dir=0&f_rate=3&lpw=&mode=2&pow=1&shum=--&stemp=24",
       "Power: On\nMode: Cool\nSet temperature: 24.0\nSet humidity: N/A\nFan speed: Auto\n"},
      {{"on", "-f", "3"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=1&lpw=&mode=2&pow=1&shum=--&stemp=24",
       "Fan speed: 1\n"},
      {{"on", "-m", "0"},
       "f_airside=0&f_auto=1&f_dir=0&f_rate=3&lpw=&mode=3&pow=1&shum=--&stemp=25",
       "Mode: Auto\nSet temperature: 25.0\n"},
      {{"on", "-m", "6"},
       "f_airside=0&f_auto=1&f_dir=0&f_rate=3&lpw=&mode=0&pow=1&shum=--&stemp=24",
       "Mode: Fan\nSet temperature: N/A\n"},
      {{"on", "-m", "2"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=3&lpw=&mode=7&pow=1&shum=--&stemp=24",
       "Mode: Dehumidify\nSet temperature: N/A\n"},
  };
  for (const Case& c : cases) {
    // A plain off has a single argument, so args[1] and args[2] may only be read for the longer
    // cases.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] + " " + c.args[2] : c.args[0]);
    TempDir dir;
    Sim sim(airBaseUnit());
    auto r = Brisko(run(c.args, sim), dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Switching " + sim.address() + " " + c.args[0] + "\n");
    // Reads the unit back in a second run, which shows that the simulator took the codes as meant.
    // This run adds its own requests to the log, hence the filter on set_control_info below.
    auto status = Brisko(run({"status"}, sim), dir);
    EXPECT_NE(status.out.find(c.status), std::string::npos) << status.out;
    EXPECT_EQ(
        requestsFor(sim.Requests(), "GET /skyfi/aircon/set_control_info?"),
        std::vector<std::string>{"GET /skyfi/aircon/set_control_info?" + c.query + " HTTP/1.1"});
  }
}

// All cases but the last are refused by brisko from what the unit says of itself. In the last one
// the unit itself turns the write down, so that write does appear in its log.
TEST(AirBaseUnit, WhatTheUnitCannotTakeIsRefusedBeforeAnyWrite) {
  struct Case {
    std::vector<std::string> sim;
    std::vector<std::string> args;
    std::string error;
  };
  // Start of a --fault value: a path and the body to answer it with. Each case appends the one
  // model field that narrows what the unit takes, such as frate_steps=2, which drops fan 5 from
  // the list.
  const std::string model = "/skyfi/aircon/get_model_info=body=ret=OK,model=NOTSUPPORT,";
  const Case cases[] = {
      {{}, {"on", "--fan", "B"}, "ADDR: fan B: this unit takes A, 3, 5, 7"},
      {{}, {"on", "--fan", "6"}, "ADDR: fan 6: this unit takes A, 3, 5, 7"},
      {{"--state", "f_rate=7", "--fault", model + "frate_steps=2"},
       {"on", "--fan", "5"},
       "ADDR: fan 5: this unit takes A, 3, 7"},
      {{"--fault", model + "en_linear_zone=1"},
       {"on", "--fan", "7"},
       "ADDR: fan 7: this unit takes A (its zones set the fan speed)"},
      {{"--fault", model + "en_dry=0"},
       {"on", "--mode", "2"},
       "ADDR: mode 2: this unit takes 0, 1, 3, 4, 6, 7 (it has no Dehumidify)"},
      {{"--fault", "/skyfi/aircon/set_control_info=ret=PARAM NG"},
       {"off"},
       "ADDR: device returned error ret=PARAM NG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    Sim sim(airBaseUnit(c.sim));
    auto r = Brisko(run(c.args, sim), dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, ErrorLine(support::WithAddress(c.error, sim.address())));
    // The expected text tells the two kinds of case apart: only an error that quotes the unit's
    // PARAM NG can follow a request that was sent.
    bool written = c.error.find("PARAM NG") != std::string::npos;
    EXPECT_EQ(requestsFor(sim.Requests(), "GET /skyfi/aircon/set_").size(), written ? 1u : 0u);
  }
}

TEST(AirBaseUnit, ZonesSwitchByName) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;  // ADDR for the unit's address
    std::string zones;
    std::string power;
  };
  // The messages use the unit's spelling and order, not the command line's: "küche" then "LIVING"
  // gives "Living, Küche". The first matches since only its k differs in case; the ü is the same
  // bytes in both.
  const Case cases[] = {
      {"off leaves the power",
       {"off", "--zone", "Bed 2"},
       "Switching ADDR zones Bed 2 off\n",
       "Zones: Living on, Bed 2 off, Küche on",
       "Power: On"},
      {"without case for ASCII letters",
       {"off", "--zone", "küche", "--zone", "LIVING"},
       "Switching ADDR zones Living, Küche off\n",
       "Zones: Living off, Bed 2 on, Küche off",
       "Power: On"},
      {"on: the unit, then the zones",
       {"on", "--zone", "bed 2", "--temperature", "23"},
       "Switching ADDR on\nSwitching ADDR zones Bed 2 on\n",
       "Zones: Living on, Bed 2 on, Küche on",
       "Set temperature: 23.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh simulator for each case starts with every zone on, so the expected zone lines do not
    // depend on the cases before.
    TempDir dir;
    Sim sim(zonedUnit());
    auto r = Brisko(run(c.args, sim), dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, support::WithAddress(c.out, sim.address()));
    auto status = Brisko(run({"status"}, sim), dir);
    EXPECT_NE(status.out.find("\n" + c.zones + "\n"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("\n" + c.power + "\n"), std::string::npos) << status.out;
    // Switching a zone off must not touch the unit's power, so only on may send set_control_info.
    bool on = c.args[0] == "on";
    EXPECT_EQ(requestsFor(sim.Requests(), "GET /skyfi/aircon/set_control_info?").size(),
              on ? 1u : 0u);
  }
}

TEST(AirBaseUnit, AZoneTheUnitLacksOrAFailedZoneWrite) {
  struct Case {
    const char* name;
    std::vector<std::string> sim;
    std::vector<std::string> args;
    std::string out;
    std::string error;
    // Control and zone writes that reached the unit, counted together, refused ones included.
    size_t writes;
  };
  // One unknown name stops the whole command: Garage next to Living leaves 0 writes and the unit
  // is not switched on. Otherwise the control write goes first. If it is refused, the zones are
  // not tried, which makes 1 write and no output; if only the zone write is refused, there are 2
  // writes, and the line for the first stays printed because it took effect.
  const Case cases[] = {
      {"no such zone",
       zonedUnit(),
       {"on", "--zone", "Garage", "--zone", "Living"},
       "",
       "ADDR: no zone named \"Garage\" (its zones: Living, Bed 2, Küche)",
       0},
      {"other letters than ASCII compare byte for byte",
       zonedUnit(),
       {"off", "--zone", "KÜCHE"},
       "",
       "ADDR: no zone named \"KÜCHE\" (its zones: Living, Bed 2, Küche)",
       0},
      {"no zones at all",
       airBaseUnit(),
       {"off", "--zone", "Living"},
       "",
       "ADDR: no zone named \"Living\" (it has no zones)",
       0},
      {"a classic unit",
       FixedUnit(),
       {"off", "--zone", "Living"},
       "",
       "ADDR: no zone named \"Living\" (it has no zones)",
       0},
      {"the zone write refused",
       zonedUnit({"--fault", "/skyfi/aircon/set_zone_setting=ret=PARAM NG"}),
       {"on", "--zone", "Living"},
       "Switching ADDR on\n",
       "ADDR: zone write failed: device returned error ret=PARAM NG",
       2},
      {"the control write refused",
       zonedUnit({"--fault", "/skyfi/aircon/set_control_info=ret=PARAM NG"}),
       {"on", "--zone", "Living"},
       "",
       "ADDR: control write failed: device returned error ret=PARAM NG",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Sim sim(c.sim);
    auto r = Brisko(run(c.args, sim), dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, support::WithAddress(c.out, sim.address()));
    EXPECT_EQ(r.err, ErrorLine(support::WithAddress(c.error, sim.address())));
    std::vector<std::string> requests = sim.Requests();
    // Both path prefixes are needed, as the classic unit has its writes under /aircon/ and the
    // AirBase unit under /skyfi/aircon/.
    EXPECT_EQ(requestsFor(requests, "GET /skyfi/aircon/set_").size() +
                  requestsFor(requests, "GET /aircon/set_").size(),
              c.writes);
  }
}

// -o json: the unit's kind, its zones in status, and a zone write's own
// object, each line valid against the schema.
TEST(AirBaseUnit, JsonLinesHoldTheZones) {
  TempDir dir;
  Sim sim(zonedUnit());
  auto status = Brisko(run({"status", "-o", "json"}, sim), dir);
  EXPECT_EQ(status.exit_code, 0) << status.err;
  auto off = Brisko(run({"on", "-o", "json", "--zone", "Bed 2"}, sim), dir);
  EXPECT_EQ(off.exit_code, 0) << off.err;
  // Each run's output ends in a line feed, so the two can be joined and checked as one run of JSON
  // lines.
  EXPECT_EQ(support::SchemaProblems(status.out + off.out), "");

  auto read = nlohmann::json::parse(status.out);
  EXPECT_EQ(read["kind"], "airbase");
  EXPECT_EQ(read["zones"], nlohmann::json::parse(R"([{"name":"Living","on":true},)"
                                                 R"({"name":"Bed 2","on":true},)"
                                                 R"({"name":"Küche","on":true}])"));
  // A reading the unit does not give is null here, where the text block prints N/A.
  EXPECT_EQ(read["energy_today"], nlohmann::json::parse(R"({"cooling":null,"heating":null})"));
  std::vector<nlohmann::json> written;
  // Parses one object per line feed and keeps its "written" part. Switching on with a zone makes
  // two: the control write, then the zone write, in the order they were sent.
  for (size_t start = 0, nl; (nl = off.out.find('\n', start)) != std::string::npos;
       start = nl + 1) {
    written.push_back(nlohmann::json::parse(off.out.substr(start, nl - start))["written"]);
  }
  // Must stop the test on a wrong count, since the lines below index both entries.
  ASSERT_EQ(written.size(), 2u) << off.out;
  EXPECT_EQ(written[0]["power"]["code"], 1);
  EXPECT_EQ(written[1], nlohmann::json::parse(R"({"zones":[{"name":"Bed 2","on":true}]})"));
}

// One unit of each kind on the test network.
class ThreeKindsTest : public SimNetworkTest {
 protected:
  // The order of the units fixes their numbers: Unit(1) is the classic one, Unit(2) the JSON one
  // and Unit(3) the AirBase one with zones. In sims_ the same units are at 0, 1 and 2.
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    std::vector<std::string> json = {"--protocol", "dsiot", "--seed", "5"};
    ASSERT_NO_FATAL_FAILURE(StartUnits("ab", "10.216.0", {FixedUnit(), json, zonedUnit()}));
  }
};

TEST_F(ThreeKindsTest, OneStatusReadsEachKindAndZonesSwitchOnlyWhereTheyAre) {
  auto status = InClient({"status", "-q"});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.err, "");
  EXPECT_EQ(Count(status.out, "Current "), 3u) << status.out;
  EXPECT_EQ(Count(status.out, FixedUnitBlock(Unit(1))), 1u) << status.out;
  EXPECT_EQ(Count(status.out, "Current " + Unit(2) + ":\nName: Living room\nType: RA\n"), 1u);
  EXPECT_EQ(Count(status.out, blockHead(Unit(3), kCooling)), 1u) << status.out;
  EXPECT_EQ(Count(status.out, "\nZones: Living on, Bed 2 on, Küche on\n\n"), 1u);

  // Only the unit with the zone is switched; the others are left alone.
  auto off = InClient({"off", "--zone", "Living", "-q", "-v"});
  // Units without the zone are no failure as long as one unit has it.
  EXPECT_EQ(off.exit_code, 0) << off.err;
  EXPECT_EQ(Count(off.out, "Switching " + Unit(3) + " zones Living off\n"), 1u) << off.out;
  EXPECT_EQ(Count(off.out, DebugLine(Unit(1) + ": no zone named \"Living\", left alone")), 1u);
  EXPECT_EQ(Count(off.out, DebugLine(Unit(2) + ": no zone named \"Living\", left alone")), 1u);
  // With the line of Unit(3) found above, a total of one proves that no other unit was switched.
  EXPECT_EQ(Count(off.out, "Switching "), 1u) << off.out;

  // When no unit at all has the zone, the run fails with one error that names no address, and
  // nothing is switched on.
  auto none = InClient({"on", "--zone", "Garage", "-q"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, ErrorLine("No unit has a zone named \"Garage\"."));

  // Holds for all three runs above, since the simulator's log covers its whole life.
  EXPECT_EQ(requestsFor(sims_[0]->Requests(), "GET /aircon/set_").size(), 0u);
  // A JSON unit told apart from the others, and no write.
  EXPECT_EQ(requestsFor(sims_[1]->Requests(), "POST /dsiot/multireq").size(), 3u);
  auto airbase = sims_[2]->Requests();
  // The one write comes from the off run; the run for Garage added none.
  EXPECT_EQ(requestsFor(airbase, "GET /skyfi/aircon/set_zone_setting?").size(), 1u);
  EXPECT_EQ(requestsFor(airbase, "GET /skyfi/aircon/set_control_info?").size(), 0u);
}

}  // namespace
}  // namespace e2e

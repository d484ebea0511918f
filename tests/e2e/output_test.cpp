// brisko -o json and -o prometheus against simulated units on loopback, read
// back as their consumers read them: the JSON lines through the schema of
// docs/ and jq, the exposition through promtool.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/output_checks.hpp"

namespace e2e {
namespace {

using Json = nlohmann::json;
using Words = std::vector<std::string>;

// Json::parse throws on a line that is not JSON, a blank one included, so a log line that strays
// onto standard output fails the calling test with an exception. No output gives an empty vector,
// which the callers catch by comparing the size with 1.
std::vector<Json> linesOf(const std::string& out) {
  std::vector<Json> objects;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) objects.push_back(Json::parse(line));
  return objects;
}

// The message of the one error line on standard error.
std::string errorMessage(const std::string& err) {
  // The colour codes are part of the tag, so the expectation below also holds that the level is
  // coloured when standard error is captured. The tag's 14 characters are then cut by length, not
  // searched for.
  const std::string tag = "\x1b[31mERRO\x1b[0m ";
  EXPECT_TRUE(err.starts_with(tag)) << err;
  EXPECT_EQ(Count(err, "\n"), 1u) << err;
  // The count leaves out the last two characters, the newline and the one before it; the next line
  // trims the spaces that remain in front of them. For a message of spaces alone find_last_not_of
  // gives npos, npos + 1 wraps to 0, and the result is empty.
  std::string message = err.substr(tag.size(), err.size() - tag.size() - 2);
  return message.substr(0, message.find_last_not_of(' ') + 1);
}

// A unit in fan mode that measures nothing but the inside temperature.
std::vector<std::string> fanUnitWithoutReadings() {
  // Every fault here replaces a whole reply body, so the values do not depend on the simulator's
  // own state. The dashes are what a unit sends in place of a number; the tests expect null for
  // them in JSON and no sample in Prometheus. The energy reply stays a good one, since a status
  // reads it too and would fail without it.
  return {"--fault",
          "/aircon/get_control_info=body=ret=OK,pow=1,mode=6,stemp=--,shum=--,f_rate=3,f_dir=1",
          "--fault",
          "/aircon/get_sensor_info=body=ret=OK,htemp=21.0,hhum=-,otemp=-,err=0",
          "--fault",
          "/aircon/get_day_power_ex=body=" + kPowerReply};
}

// Shared by a status case and an off case. The name holds a character outside ASCII, so the status
// case also shows that UTF-8 passes into the JSON string unchanged.
const std::vector<std::string> kJsonUnit = {
    "--protocol", "dsiot", "--seed",  "5",
    "--name",     "Büro",  "--state", "pow=1&mode=3&stemp=24.5&f_rate=A&f_dir=3"};

// The options are taken by value: the MAC is appended to a copy, and the shared kJsonUnit stays as
// it is for the cases that follow.
std::vector<std::string> withMac(std::vector<std::string> options, const std::string& mac) {
  options.insert(options.end(), {"--mac", mac});
  return options;
}

// Each kind of unit, one with readings missing and failing ones, through
// -o json: every line is valid against the schema and holds the values the
// simulator was given; a failed unit's object carries its error line.
TEST(JsonOutput, EveryUnitIsOneValidObjectWithItsValues) {
  // One run of brisko: the simulator's options, the command with its own flags, and what must come
  // out. An exit_code other than 0 also means that the object must have an error member.
  struct Case {
    std::string what;
    std::vector<std::string> sim;
    Words command;
    int exit_code;
    Json expected;  // members the object must hold, as they are
  };
  // The expected values are the converted ones, not the wire's: the MAC loses its colons and turns
  // to capitals, and fan code "3" is named "1" and "5" is named "3", two less than the code. In
  // the case of the failing sensor read the name is still expected, because basic_info was read
  // before the failure.
  const Case cases[] = {
      {"classic status",
       FixedUnit({"--mac", "40:9f:38:d1:07:ac"}),
       {"status"},
       0,
       {{"command", "status"},
        {"kind", "classic"},
        {"name", "Living room"},
        {"type", "aircon"},
        {"firmware", "1.14.88"},
        {"revision", "4F2A9C1"},
        {"mac", "409F38D107AC"},
        {"power", {{"code", 1}, {"name", "On"}}},
        {"mode", {{"code", 3}, {"name", "Cool"}}},
        {"target_temperature", 24.0},
        {"target_humidity", 0},
        {"fan", {{"code", "A"}, {"name", "Auto"}}},
        {"louvre", {{"code", 0}, {"name", "Stopped"}}},
        {"inside_temperature", 23.5},
        {"inside_humidity", 45},
        {"outside_temperature", 12.0},
        {"energy_today", {{"cooling", 12.3}, {"heating", 4.5}}},
        {"energy_this_year", {{"cooling_kwh", 3.0}, {"heating_kwh", 7.5}, {"total_kwh", 10.5}}}}},
      {"dsiot status",
       withMac(kJsonUnit, "9c:50:d1:4d:19:22"),
       {"status"},
       0,
       {{"kind", "dsiot"},
        {"name", "Büro"},
        {"type", "RA"},
        {"mac", "9C50D14D1922"},
        {"mode", {{"code", 3}, {"name", "Cool"}}},
        {"target_temperature", 24.5},
        {"louvre", {{"code", 3}, {"name", "Both"}}}}},
      {"missing readings",
       fanUnitWithoutReadings(),
       {"status"},
       0,
       {{"mode", {{"code", 6}, {"name", "Fan"}}},
        {"target_temperature", nullptr},
        {"target_humidity", nullptr},
        {"fan", {{"code", "3"}, {"name", "1"}}},
        {"inside_temperature", 21.0},
        {"inside_humidity", nullptr},
        {"outside_temperature", nullptr}}},
      {"on, with settings",
       FixedUnit(),
       {"on", "-t", "22", "-m", "4", "-f", "5"},
       0,
       {{"command", "on"},
        {"switched", true},
        {"written",
         {{"power", {{"code", 1}, {"name", "On"}}},
          {"mode", {{"code", 4}, {"name", "Heat"}}},
          {"target_temperature", 22.0},
          {"target_humidity", 0},
          {"fan", {{"code", "5"}, {"name", "3"}}},
          {"louvre", {{"code", 0}, {"name", "Stopped"}}}}}}},
      {"off, dsiot",
       kJsonUnit,
       {"off"},
       0,
       {{"command", "off"},
        {"kind", "dsiot"},
        {"switched", true},
        {"written", {{"power", {{"code", 0}, {"name", "Off"}}}}}}},
      {"a read that fails",
       FixedUnit({"--fault", "/aircon/get_sensor_info=body=ret=NG"}),
       {"status"},
       1,
       {{"command", "status"}, {"kind", "classic"}, {"name", "Living room"}}},
      {"a switch the unit refuses",
       FixedUnit({"--fault", "/aircon/set_control_info=ret=PARAM NG"}),
       {"off"},
       1,
       {{"command", "off"}, {"switched", false}}},
  };
  // Collects the output of all the cases, so that the schema check after the loop runs once over
  // many lines. An ASSERT that fails inside the loop leaves the test at once, and that check is
  // then not reached.
  std::string allLines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Sim sim(c.sim);
    // -q is needed here: without it the intro line goes to standard error in JSON mode, and both
    // the comparison with an empty string and the single line that errorMessage expects would
    // fail.
    Words args = {"-q", "-o", "json", "--address", sim.address()};
    args.insert(args.end(), c.command.begin(), c.command.end());
    auto r = Brisko(args, dir);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    allLines += r.out;
    std::vector<Json> objects = linesOf(r.out);
    // Has to be an ASSERT, since objects[0] is read next and a run that printed nothing would
    // leave the vector empty.
    ASSERT_EQ(objects.size(), 1u) << r.out;
    const Json& object = objects[0];
    EXPECT_EQ(object["schema_version"], 1);
    EXPECT_EQ(object["address"], sim.address());
    // Walks the expected members, not the printed ones, so a member the case does not list is not
    // compared here and is left to the schema check. A listed member must match whole, nested
    // objects included. Numbers compare by value: 24 and 24.0 are equal.
    for (const auto& [key, value] : c.expected.items()) {
      // For off just the power inside written is compared, so the case need not list other
      // settings that may stand beside it. For on the whole written object has to match, which
      // shows which settings came from the options and which from the unit.
      if (key == "written" && c.command[0] == "off") {
        EXPECT_EQ(object["written"]["power"], value["power"]);
        continue;
      }
      EXPECT_EQ(object[key], value) << key;
    }
    // A unit that fails still gets its object on standard output. Its error member must be the
    // text of the error line without tag and padding, so the two channels cannot drift apart.
    if (c.exit_code != 0) {
      EXPECT_EQ(object["error"], errorMessage(r.err));
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_FALSE(object.contains("error"));
    }
  }
  EXPECT_EQ(support::SchemaProblems(allLines), "");
}

// The readings the status block leaves out, from the replies brisko reads
// for it (fixtures from the peers' captures): the JSON members, null where
// missing, and the Prometheus samples, left out where missing, both as
// their consumers check them. The block itself is what it was.
TEST(MachineOutput, TheReadingsBesideTheBlock) {
  using Reading = std::optional<std::int64_t>;
  // Has neither err nor radio1. The cases append the ones they need, which is how the absence of a
  // field is tested without a second fixture.
  const std::string kBasic =
      "ret=OK,type=aircon,reg=eu,ver=1_14_88,rev=4F2A9C1,pow=1,name=%4c%69%76%69%6e%67,"
      "mac=409F38D107AC,lpw_flag=0";
  // Leaves en_mompow out, so that the cases can add it as 0, add it as 1, or let the model say
  // nothing about it.
  const std::string kAirBaseModel =
      "ret=OK,model=NOTSUPPORT,en_zone=0,frate_steps=3,en_frate_auto=1,en_dry=1";
  auto classic = [&](const std::string& basic, const std::string& sensors) {
    return FixedUnit({"--fault", "/common/basic_info=body=" + basic, "--fault",
                      "/aircon/get_sensor_info=body=" + sensors});
  };
  // Always appends err=0 and radio1=-61 to the identity reply, which is why all three AirBase
  // cases expect -61 dBm and error 0, even the one whose sensor reply has no err.
  auto airbase = [&](const std::string& model, const std::string& sensors) {
    return Words{"--protocol", "airbase",
                 "--fault",    "/skyfi/common/basic_info=body=" + kBasic + ",err=0,radio1=-61",
                 "--fault",    "/skyfi/aircon/get_model_info=body=" + model,
                 "--fault",    "/skyfi/aircon/get_sensor_info=body=" + sensors};
  };
  struct Case {
    std::string what;
    Words sim;
    // An empty Reading means null in the JSON and no trace of the family in the exposition. Zero
    // is a reading of its own and must be printed: cmpfreq=0 is 0 Hz, not a missing value.
    Reading compressor, watts, dbm, error;
  };
  // The power draw is mompow times 100: 15 gives 1500 W and 2 gives 200 W. en_mompow=0 discards
  // the mompow=12 that is sent, while a model reply without en_mompow lets it count. A cmpfreq of
  // 999 and a radio1 of 5 are expected to be dropped as no readings, like a dash. The error code
  // comes from basic_info, or from the sensor reply when basic_info has none, as with err=3.
  const Case cases[] = {
      {"BRP069: cmpfreq, radio1, err",
       classic(kBasic + ",err=0,radio1=-35",
               "ret=OK,htemp=25.0,hhum=-,otemp=21.0,err=0,cmpfreq=40"),
       40,
       {},
       -35,
       0},
      {"Alira X: mompow, no radio1",
       classic(kBasic + ",err=0", "ret=OK,htemp=24.0,hhum=40,otemp=-,err=0,cmpfreq=0,mompow=15"),
       0,
       1500,
       {},
       0},
      {"no compressor reading; the sensor reply's err where basic_info has none",
       classic(kBasic, "ret=OK,htemp=25.0,hhum=-,otemp=26.0,err=3,cmpfreq=999,mompow=-"),
       {},
       {},
       {},
       3},
      {"none of them",
       classic(kBasic + ",radio1=5", "ret=OK,htemp=25.0,hhum=-,otemp=26.0,cmpfreq=-"),
       {},
       {},
       {},
       {}},
      {"AirBase, en_mompow=0",
       airbase(kAirBaseModel + ",en_mompow=0",
               "ret=OK,htemp=22.0,otemp=18.0,err=0,cmpfreq=44,mompow=12"),
       44,
       {},
       -61,
       0},
      {"AirBase, en_mompow=1",
       airbase(kAirBaseModel + ",en_mompow=1", "ret=OK,htemp=22.0,otemp=18.0,err=0,mompow=12"),
       {},
       1200,
       -61,
       0},
      {"AirBase, model silent",
       airbase(kAirBaseModel, "ret=OK,htemp=22.0,otemp=18.0,mompow=2"),
       {},
       200,
       -61,
       0},
      // Switched off, the simulated compressor stands: 0 Hz in the outdoor
      // tree; the JSON interface has no leaf known for the others.
      {"JSON unit", {"--protocol", "dsiot", "--state", "pow=0"}, 0, {}, {}, {}},
  };
  // Both branches are made Json by hand, since the conditional operator needs one common type for
  // the number and the null.
  auto json = [](Reading r) { return r ? Json(*r) : Json(nullptr); };
  std::string allLines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Sim sim(c.sim);
    auto text = Brisko({"-q", "status", "--address", sim.address()}, dir);
    EXPECT_EQ(text.exit_code, 0) << text.err;
    // The text block has the same 17 lines whichever readings the unit gives, so a reading that
    // found its way into the block would be noticed here.
    EXPECT_EQ(Count(text.out, "\n"), 17u) << text.out;

    auto r = Brisko({"-q", "-o", "json", "status", "--address", sim.address()}, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    allLines += r.out;
    // Parses the whole output as one value. A second object after the first would make parse
    // throw, so this also holds the run to a single line for its one unit.
    Json object = Json::parse(r.out);
    EXPECT_EQ(object["compressor_hz"], json(c.compressor));
    EXPECT_EQ(object["power_draw_w"], json(c.watts));
    EXPECT_EQ(object["wifi_rssi_dbm"], json(c.dbm));
    EXPECT_EQ(object["error_code"], json(c.error));

    auto p = Brisko({"-q", "-o", "prometheus", "status", "--address", sim.address()}, dir);
    EXPECT_EQ(p.exit_code, 0) << p.err;
    EXPECT_EQ(support::PromtoolProblems(p.out), "");
    auto samples = support::Samples(p.out);
    // Name and MAC are taken from the JSON run just before, not from the fixture, so the two
    // formats must agree on them. The order address, name, mac matters, because the samples are
    // looked up by their full text.
    const std::string labels = "{address=\"" + sim.address() + "\",name=\"" +
                               object["name"].get<std::string>() + "\",mac=\"" +
                               object["mac"].get<std::string>() + "\"}";
    const std::pair<const char*, Reading> families[] = {
        {"daikin_compressor_frequency_hertz", c.compressor},
        {"daikin_power_draw_watts", c.watts},
        {"daikin_wifi_signal_dbm", c.dbm},
        {"daikin_error_code", c.error},
    };
    for (const auto& [family, reading] : families) {
      SCOPED_TRACE(family);
      auto sample = samples.find(family + labels);
      if (!reading) {
        // Counts the bare family name in the whole text, so a HELP or TYPE line left behind
        // without a sample fails as well.
        EXPECT_EQ(Count(p.out, family), 0u) << p.out;
        continue;
      }
      // Stops the test before the iterator is read on the next line; end() must not be
      // dereferenced.
      ASSERT_NE(sample, samples.end()) << p.out;
      EXPECT_EQ(sample->second, static_cast<double>(*reading));
    }
  }
  EXPECT_EQ(support::SchemaProblems(allLines), "");
}

// Standard output carries the objects alone: the log and the signal
// watcher's line go to standard error.
TEST(JsonOutput, TheLogGoesToStandardError) {
  TempDir dir;
  Sim sim(FixedUnit());
  // Run without -q on purpose, so that there is an intro line to place. In text mode the same line
  // goes to standard output, where it would break the JSON for a reader.
  auto r = Brisko({"-o", "json", "status", "--address", sim.address()}, dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, Intro());
  EXPECT_EQ(linesOf(r.out).size(), 1u);
}

// What a user's script does: jq picks the values out of the line.
TEST(JsonOutput, JqReadsTheLines) {
  TempDir dir;
  Sim sim(FixedUnit());
  support::ProcessOptions options;
  // The shell takes the argument after the script as $0 and the next as $1, so path and address
  // reach it without being pasted into the script and quoted. The pipeline's exit status is jq's;
  // if brisko failed, that would show in the compared output.
  options.argv = {"/bin/sh", "-c",
                  "\"$0\" -q -o json status -a \"$1\" | jq -r "
                  "'[.name, .mode.name, .inside_temperature, .energy_today.cooling] | @tsv'",
                  support::BriskoPath(), sim.address()};
  options.cwd = dir.path().string();
  auto r = support::Run(options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Living room\tCool\t23.5\t12.3\n");
}

// The exposition promtool checks, read back to the values the simulator
// was given; what a unit does not measure is left out, never NaN.
TEST(PrometheusOutput, PromtoolTakesItAndItHoldsTheReadings) {
  TempDir dir;
  Sim sim(FixedUnit({"--mac", "409F38D107AC", "--seed", "7"}));
  auto r = Brisko({"-q", "-o", "prometheus", "status", "--address", sim.address()}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(support::PromtoolProblems(r.out), "");
  const std::string unit =
      "address=\"" + sim.address() + "\",name=\"Living room\",mac=\"409F38D107AC\"";
  // The full set of samples, keyed by name and labels. Energy is converted from kWh to joules at
  // 3.6e6 each: 3.0 kWh of cooling is 10,800,000 J. The sums are written as products because the
  // doubles are compared exactly. Info and mode carry their content in labels and have the
  // constant value 1.
  std::map<std::string, double> expected = {
      {"daikin_up{" + unit + "}", 1},
      {"daikin_info{" + unit + ",kind=\"classic\",type=\"aircon\",firmware=\"1.14.88\"}", 1},
      {"daikin_power_on{" + unit + "}", 1},
      {"daikin_mode{" + unit + ",mode=\"cool\"}", 1},
      {"daikin_target_temperature_celsius{" + unit + "}", 24},
      {"daikin_inside_temperature_celsius{" + unit + "}", 23.5},
      {"daikin_outside_temperature_celsius{" + unit + "}", 12},
      {"daikin_inside_humidity_percent{" + unit + "}", 45},
      {"daikin_target_humidity_percent{" + unit + "}", 0},
      {"daikin_energy_today_joules{" + unit + ",direction=\"cooling\"}", 12.3 * 3.6e6},
      {"daikin_energy_today_joules{" + unit + ",direction=\"heating\"}", 4.5 * 3.6e6},
      {"daikin_energy_joules_total{" + unit + ",direction=\"cooling\"}", 3.0 * 3.6e6},
      {"daikin_energy_joules_total{" + unit + ",direction=\"heating\"}", 7.5 * 3.6e6},
      {"daikin_compressor_frequency_hertz{" + unit + "}", 30},
      {"daikin_wifi_signal_dbm{" + unit + "}", -42},
      {"daikin_error_code{" + unit + "}", 0},
  };
  // Compares the maps whole, so a new family or label in the output fails here until it is added
  // to expected.
  EXPECT_EQ(support::Samples(r.out), expected);
  // daikin_energy_today_joules has two samples, cooling and heating, yet its HELP and TYPE may
  // stand there once. The space after the name keeps a longer family name with the same beginning
  // from being counted.
  for (const char* family : {"daikin_up", "daikin_mode", "daikin_energy_today_joules"}) {
    EXPECT_EQ(Count(r.out, std::string("# HELP ") + family + " "), 1u) << family;
    EXPECT_EQ(Count(r.out, std::string("# TYPE ") + family + " gauge\n"), 1u) << family;
  }
  EXPECT_EQ(Count(r.out, "# TYPE daikin_energy_joules_total counter\n"), 1u);
}

// Covers a unit that answers with gaps and a unit that fails. With gaps the run succeeds and the
// unit is up; a failed unit still gets a daikin_up sample, with value 0, so that a consumer can
// tell it is down.
TEST(PrometheusOutput, WhatAUnitLacksIsLeftOutAndAFailedUnitIsDown) {
  struct Case {
    std::string what;
    std::vector<std::string> sim;
    int exit_code;
    std::vector<std::string> absent;
  };
  // The second case breaks basic_info, the first read, so neither name nor MAC is known by then.
  // That is why its daikin_up is expected with both labels empty.
  const Case cases[] = {
      {"missing readings",
       fanUnitWithoutReadings(),
       0,
       {"daikin_target_temperature_celsius", "daikin_outside_temperature_celsius",
        "daikin_inside_humidity_percent", "daikin_target_humidity_percent"}},
      {"a failed unit",
       FixedUnit({"--fault", "/common/basic_info=body=no unit here"}),
       1,
       {"daikin_info", "daikin_power_on", "daikin_mode", "daikin_inside_temperature_celsius"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Sim sim(c.sim);
    auto r = Brisko({"-q", "-o", "prometheus", "status", "--address", sim.address()}, dir);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(support::PromtoolProblems(r.out), "");
    EXPECT_EQ(Count(r.out, "NaN"), 0u);
    for (const std::string& family : c.absent) EXPECT_EQ(Count(r.out, family), 0u) << family;
    auto samples = support::Samples(r.out);
    bool failed = c.exit_code != 0;
    // For a unit that is up this is a prefix that stops after the name, because the MAC is not
    // fixed by the case. For a failed unit it is the complete key.
    std::string up = failed ? "daikin_up{address=\"" + sim.address() + "\",name=\"\",mac=\"\"}"
                            : "daikin_up{address=\"" + sim.address() + "\",name=\"Living room\",";
    // The map is sorted by key, so lower_bound lands on the first key not less than the prefix. If
    // a key starts with the prefix, it is that one; if not, it is a stranger or end(), which the
    // next two checks sort out.
    auto found = samples.lower_bound(up);
    ASSERT_NE(found, samples.end()) << r.out;
    EXPECT_TRUE(found->first.starts_with(up)) << found->first;
    EXPECT_EQ(found->second, failed ? 0 : 1);
  }
}

// A switch has no readings: -o prometheus with on or off is a command-line
// error, and no unit hears of it.
TEST(PrometheusOutput, IsForStatusOnly) {
  for (const char* command : {"on", "off"}) {
    SCOPED_TRACE(command);
    TempDir dir;
    Sim sim(FixedUnit());
    // No -q here, yet standard error must begin with the error: the flag is refused before the
    // intro line is logged.
    auto r = Brisko({command, "-o", "prometheus", "--address", sim.address()}, dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(
        r.err.starts_with("Error: invalid argument \"prometheus\" for \"-o, --output\" "
                          "flag: the prometheus output is for status and energy\nUsage:\n  "
                          "brisko " +
                          std::string(command) + " [flags]\n"))
        << r.err;
    EXPECT_TRUE(sim.Requests().empty());
  }
}

}  // namespace
}  // namespace e2e

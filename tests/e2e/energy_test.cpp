// brisko energy against brisko-sim on a fixed date and seed: the charts
// byte for byte on a pipe and on a terminal, in a UTF-8 locale and in the C
// locale; the JSON against the schema and the counters against the months;
// units without history; what status asks for in each format.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/output_checks.hpp"

namespace e2e {
namespace {

using Json = nlohmann::json;
using Words = std::vector<std::string>;

// Off, so that nothing is booked while the test runs: the history is the
// seed's and the date's alone.
const Words kFixedHistory = {"--clock", "2027-01-04T12:00:00", "--state", "pow=0"};

// This machine's date, as brisko dates a unit that gives none.
std::string localToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

std::string replaced(std::string text, const std::string& address) {
  text.replace(text.find("ADDR"), 4, address);
  return text;
}

const std::string kUnicode = R"(Energy ADDR (Living room):
Last 14 days:
  Cooling                                                       0.0 kWh
  Heating  ▃▃    ▅▅ ██ ██ ▅▅ ▅▅       ▃▃ ▆▆    ▇▇ ▂▂           27.4 kWh
           22 23 24 25 26 27 28 29 30 31  1  2  3  4
           Dec                           Jan
2027 by month:
  Cooling                                                       0.0 kWh
  Heating  ▁▁▁                                                  7.9 kWh
           Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec
2026 by month:
  Cooling              ▁▁▁ ▁▁▁ ▄▄▄ ▅▅▅ ▃▃▃ ▄▄▄ ▁▁▁            162.3 kWh
  Heating  ███ ███ ▆▆▆ ▁▁▁ ▁▁▁                 ▁▁▁ ▇▇▇ ▇▇▇    364.3 kWh
           Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec

)";

const std::string kAscii = R"(Energy ADDR (Living room):
Last 14 days:
  Cooling                                                       0.0 kWh
  Heating  ==    ** @@ @@ ++ **       -- ##    %% --           27.4 kWh
           22 23 24 25 26 27 28 29 30 31  1  2  3  4
           Dec                           Jan
2027 by month:
  Cooling                                                       0.0 kWh
  Heating  ...                                                  7.9 kWh
           Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec
2026 by month:
  Cooling              ... ... === +++ === +++ ...            162.3 kWh
  Heating  @@@ @@@ ### ... ...                 ... %%% %%%    364.3 kWh
           Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec

)";

// On a terminal the name and bars of each direction are in its colour:
// cooling cyan, heating red.
const std::string kUnicodeInColour =
    "Energy ADDR (Living room):\n"
    "Last 14 days:\n"
    "  \x1b[36mCooling                                           \x1b[0m            0.0 kWh\n"
    "  \x1b[31mHeating  ▃▃    ▅▅ ██ ██ ▅▅ ▅▅       ▃▃ ▆▆    ▇▇ ▂▂\x1b[0m           27.4 kWh\n"
    "           22 23 24 25 26 27 28 29 30 31  1  2  3  4\n"
    "           Dec                           Jan\n"
    "2027 by month:\n"
    "  \x1b[36mCooling                                                 \x1b[0m      0.0 kWh\n"
    "  \x1b[31mHeating  ▁▁▁                                            \x1b[0m      7.9 kWh\n"
    "           Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec\n"
    "2026 by month:\n"
    "  \x1b[36mCooling              ▁▁▁ ▁▁▁ ▄▄▄ ▅▅▅ ▃▃▃ ▄▄▄ ▁▁▁        \x1b[0m    162.3 kWh\n"
    "  \x1b[31mHeating  ███ ███ ▆▆▆ ▁▁▁ ▁▁▁                 ▁▁▁ ▇▇▇ ▇▇▇\x1b[0m    364.3 kWh\n"
    "           Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec\n"
    "\n";

const std::string kAsciiInColour =
    "Energy ADDR (Living room):\n"
    "Last 14 days:\n"
    "  \x1b[36mCooling                                           \x1b[0m            0.0 kWh\n"
    "  \x1b[31mHeating  ==    ** @@ @@ ++ **       -- ##    %% --\x1b[0m           27.4 kWh\n"
    "           22 23 24 25 26 27 28 29 30 31  1  2  3  4\n"
    "           Dec                           Jan\n"
    "2027 by month:\n"
    "  \x1b[36mCooling                                                 \x1b[0m      0.0 kWh\n"
    "  \x1b[31mHeating  ...                                            \x1b[0m      7.9 kWh\n"
    "           Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec\n"
    "2026 by month:\n"
    "  \x1b[36mCooling              ... ... === +++ === +++ ...        \x1b[0m    162.3 kWh\n"
    "  \x1b[31mHeating  @@@ @@@ ### ... ...                 ... %%% %%%\x1b[0m    364.3 kWh\n"
    "           Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec\n"
    "\n";

// The days end on the unit's date, 4 January 2027, which its clock gives;
// the bars are those of the sums the simulator's replies hold (the JSON
// test below holds them to the replies).
TEST(Energy, TheChartsAreExactOnAPipeAndOnATerminal) {
  struct Case {
    const char* name;
    Words env;
    bool terminal;
    const std::string& expected;
  };
  const Case cases[] = {
      {"UTF-8, a pipe", {"LC_ALL=C.UTF-8", "NO_COLOR"}, false, kUnicode},
      {"C, a pipe", {"LC_ALL=C", "NO_COLOR"}, false, kAscii},
      {"UTF-8, a terminal", {"LC_ALL=C.UTF-8", "NO_COLOR"}, true, kUnicodeInColour},
      {"C, a terminal", {"LC_ALL=C", "NO_COLOR"}, true, kAsciiInColour},
      {"NO_COLOR on a terminal", {"LC_ALL=C.UTF-8", "NO_COLOR=1"}, true, kUnicode},
      {"UTF-8 from LANG", {"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"}, false, kUnicode},
      {"a locale not installed is C's", {"LC_ALL=xx_XX.UTF-8"}, false, kAscii},
  };
  TempDir dir;
  Sim sim(kFixedHistory);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Words args = {"energy", "-q", "--address", sim.address()};
    std::string expected = replaced(c.expected, sim.address());
    if (c.terminal) {
      TerminalResult r = BriskoOnTerminal(args, dir, c.env);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, expected);
    } else {
      support::ProcessResult r = Brisko(args, dir, false, c.env);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, expected);
    }
  }
  // A unit's name that would drive a terminal is shown escaped there, and
  // as it is on a pipe.
  Sim named([] {
    Words options = kFixedHistory;
    options.insert(options.end(), {"--name", "Den\x1b[2J"});
    return options;
  }());
  Words args = {"energy", "-q", "--address", named.address()};
  const std::string heading = "Energy " + named.address() + " (Den";
  EXPECT_TRUE(Brisko(args, dir).out.starts_with(heading + "\x1b[2J):\n"));
  EXPECT_TRUE(BriskoOnTerminal(args, dir).out.starts_with(heading + "\\x1b[2J):\n"));
}

// The days and months as the schema has them, and this year's counters as
// the sum of this year's months, for a unit that tells cooling from
// heating and for one that gives a total; promtool takes the exposition.
TEST(Energy, JsonIsValidAndTheCountersAreThisYearsMonths) {
  struct Case {
    const char* kind;
    Words sim;
    size_t days;
    std::vector<std::string> directions;
  };
  const Case cases[] = {
      {"classic", {}, 14, {"cooling", "heating"}},
      {"dsiot", {"--protocol", "dsiot"}, 7, {"total"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    Words options = kFixedHistory;
    options.insert(options.end(), c.sim.begin(), c.sim.end());
    Sim sim(options);
    auto json = Brisko({"energy", "-q", "-o", "json", "--address", sim.address()}, dir);
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_EQ(support::SchemaProblems(json.out), "");
    Json object = Json::parse(json.out);
    EXPECT_EQ(object["command"], "energy");
    EXPECT_EQ(object["kind"], c.kind);
    ASSERT_EQ(object["days"].size(), c.days);
    // A JSON unit gives no date: its days end on this machine's.
    EXPECT_EQ(object["days"].back()["date"], c.days == 14 ? "2027-01-04" : localToday());
    ASSERT_EQ(object["months"].size(), 13u);  // the unit's this_year holds January alone
    if (c.days == 14) {
      EXPECT_EQ(object["months"].front()["month"], "2026-01");
      EXPECT_EQ(object["months"].back()["month"], "2027-01");
    }

    auto prometheus = Brisko({"energy", "-q", "-o", "prometheus", "--address", sim.address()}, dir);
    ASSERT_EQ(prometheus.exit_code, 0) << prometheus.err;
    EXPECT_EQ(support::PromtoolProblems(prometheus.out), "");
    std::map<std::string, double> samples = support::Samples(prometheus.out);
    const std::string unit = "address=\"" + sim.address() + "\",name=\"Living room\",mac=\"" +
                             object["mac"].get<std::string>() + "\"";
    for (const std::string& direction : c.directions) {
      double kwh = object["months"].back()[direction + "_kwh"].get<double>();
      std::string counter =
          "daikin_energy_joules_total{" + unit + ",direction=\"" + direction + "\"}";
      ASSERT_TRUE(samples.contains(counter)) << prometheus.out;
      EXPECT_DOUBLE_EQ(samples[counter], kwh * 3.6e6) << direction;
    }
    EXPECT_EQ(samples.size(), c.directions.size() + 2) << prometheus.out;  // up, info
  }
}

// Neither a unit whose clock is not set nor an AirBase unit fails: one
// warning line says why, the object says so too. A history reply of
// another form fails the unit, naming it and the reply.
TEST(Energy, AUnitWithoutHistoryIsOneLineAndNoFailure) {
  struct Case {
    Words sim;
    std::string why;
  };
  const Case cases[] = {
      {{"--clock", "unset"},
       "the unit's clock is not set, so it keeps no energy figures; brisko clock sets it"},
      {{"--protocol", "airbase"},
       "this kind of unit (airbase) keeps no energy history that brisko can read"},
      {{"--fault", "/aircon/get_year_power_ex=body=ret=NG"},
       "the unit gives no energy figures (ret=NG)"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Sim sim(c.sim);
    auto text = Brisko({"energy", "-q", "--address", sim.address()}, dir);
    EXPECT_EQ(text.exit_code, 0);
    EXPECT_EQ(text.out, WarnLine(sim.address() + ": " + c.why));
    EXPECT_EQ(text.err, "");
    auto json = Brisko({"energy", "-q", "-o", "json", "--address", sim.address()}, dir);
    EXPECT_EQ(json.exit_code, 0);
    EXPECT_EQ(json.err, WarnLine(sim.address() + ": " + c.why));
    EXPECT_EQ(support::SchemaProblems(json.out), "");
    Json object = Json::parse(json.out);
    EXPECT_EQ(object["no_history"], c.why);
    EXPECT_EQ(object["days"], Json::array());
  }
  Sim odd({"--fault", "/aircon/get_week_power_ex=body=ret=OK,week_heat=1/2/3"});
  auto failed = Brisko({"energy", "-q", "--address", odd.address()}, dir);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, ErrorLine(odd.address() +
                                  ": /aircon/get_week_power_ex: week_heat holds 3 values, not 14"));
}

// The text status asks what it always asked; the machine formats ask for
// the year reply too, apart, so that a unit whose year reply fails is read
// all the same, with a warning.
TEST(Energy, StatusAsksForTheYearOnlyForTheMachineFormats) {
  auto yearRequests = [](Sim& sim) {
    size_t count = 0;
    for (const std::string& line : sim.Requests()) {
      count += line.find("/aircon/get_year_power") != std::string::npos;
    }
    return count;
  };
  TempDir dir;
  for (const char* format : {"text", "json", "prometheus"}) {
    SCOPED_TRACE(format);
    Sim sim(FixedUnit());
    auto r = Brisko({"status", "-q", "-o", format, "--address", sim.address()}, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(yearRequests(sim), std::string(format) == "text" ? 0u : 1u);
  }
  Sim odd(FixedUnit({"--fault", "/aircon/get_year_power_ex=body=ret=OK,curr_year_heat=1/2"}));
  auto r = Brisko({"status", "-q", "-o", "json", "--address", odd.address()}, dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, WarnLine(odd.address() +
                            ": /aircon/get_year_power_ex: curr_year_heat holds 2 values, not 12 "
                            "(this year's energy left out)"));
  EXPECT_EQ(Json::parse(r.out)["energy_this_year"],
            (Json{{"cooling_kwh", nullptr}, {"heating_kwh", nullptr}, {"total_kwh", nullptr}}));
}

}  // namespace
}  // namespace e2e

#include "cmd/brisko-sim/options.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pkg/cli/execute.hpp"

namespace sim {
namespace {

struct Parsed {
  int status = 0;
  std::string out, err;
  bool ran = false;
};

Parsed parse(const std::vector<std::string>& args, Options& options) {
  Parsed parsed;
  std::ostringstream out;
  std::ostringstream err;
  auto run = [&] {
    parsed.ran = true;
    return 0;
  };
  parsed.status = cli::Execute(SimCommand(options, run), args, out, err);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

TEST(Options, ReadsEveryOption) {
  Options options;
  Parsed parsed = parse({"--listen",
                         "[::1]:0",
                         "--udp-port=0",
                         "--name",
                         "Küche",
                         "--firmware",
                         "2.6.0",
                         "--revision=F45236EA",
                         "--mac",
                         "40:9f:38:d1:07:ac",
                         "--seed",
                         "18446744073709551615",
                         "--mode-placeholders=off",
                         "--state",
                         "pow=0&mode=6&stemp=--&shum=--",
                         "--state",
                         "f_rate=B",
                         "--fault",
                         "*=delay=10",
                         "--fault",
                         "/x=hang",
                         "--caps",
                         "s_fdir=1,dmnd=0",
                         "--caps=en_spmode=0",
                         "--louvre",
                         "split",
                         "--clock",
                         "unset",
                         "--verbose"},
                        options);
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_TRUE(parsed.ran);
  EXPECT_EQ(options.listen_host, "::1");
  EXPECT_EQ(options.listen_port, 0);
  EXPECT_TRUE(options.udp);
  EXPECT_EQ(options.udp_port, 0);
  EXPECT_EQ(options.identity.name, "Küche");
  EXPECT_EQ(options.identity.firmware, "2_6_0");
  EXPECT_EQ(options.identity.revision, "F45236EA");
  EXPECT_EQ(options.identity.mac, "409F38D107AC");
  EXPECT_EQ(options.seed, 18446744073709551615u);
  EXPECT_FALSE(options.placeholders);
  EXPECT_EQ(options.settings.power, 0);
  EXPECT_EQ(options.settings.mode, kModeFan);
  EXPECT_EQ(options.settings.Current().fan, "B");
  EXPECT_EQ(options.faults.For("/x").delay, std::chrono::milliseconds(10));
  EXPECT_TRUE(options.faults.For("/x").hang);
  EXPECT_EQ(options.model.swing_axes, 1);
  EXPECT_FALSE(options.model.demand_control);
  EXPECT_EQ(options.model.special_modes, 0);
  EXPECT_TRUE(options.model.split_louvre);
  EXPECT_EQ(options.clock, ClockState::kUnset);
  EXPECT_TRUE(options.verbose);
}

// The JSON interface came with firmware 2.8; a given version wins wherever
// it stands.
TEST(Options, FirmwareFollowsTheProtocolUnlessGiven) {
  struct Case {
    std::vector<std::string> args;
    std::string firmware;
  };
  const Case cases[] = {
      {{}, "1_14_88"},
      {{"--protocol", "dsiot"}, "2_8_0"},
      {{"--firmware", "3.12.3", "--protocol", "dsiot"}, "3_12_3"},
      {{"--protocol", "dsiot", "--firmware", "2.9.1"}, "2_9_1"},
      {{"--firmware", "1.2.51"}, "1_2_51"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Options options;
    EXPECT_TRUE(parse(c.args, options).ran);
    EXPECT_EQ(options.identity.firmware, c.firmware);
  }
}

// Zones belong to an AirBase unit, and so does its fan of three rates.
TEST(Options, AnAirBaseUnitHasZones) {
  Options options;
  Parsed parsed = parse({"--zones", "Living,Bed 2,Küche", "--protocol", "airbase"}, options);
  EXPECT_TRUE(parsed.ran) << parsed.err;
  EXPECT_EQ(options.identity.protocol, Protocol::kAirBase);
  EXPECT_EQ(options.zones, (std::vector<std::string>{"Living", "Bed 2", "Küche"}));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--zones", "Living"},
        std::vector<std::string>{"--protocol", "airbase", "--state", "f_rate=B"}}) {
    SCOPED_TRACE(args.back());
    Options refused;
    parsed = parse(args, refused);
    EXPECT_EQ(parsed.status, 1);
    EXPECT_FALSE(parsed.ran);
  }
}

TEST(Options, RefusesWithAMessageNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown flag: --bogus"},
      {{"listen"}, "unknown command \"listen\" for \"brisko-sim\""},
      {{"--Listen=1.2.3.4:5"}, "unknown flag: --Listen"},
      {{"--listen"}, "flag needs an argument: --listen"},
      {{"--udp=yes"}, "invalid argument \"yes\" for \"--udp\" flag: expected true or false"},
      {{"--listen", "localhost:80"},
       "invalid argument \"localhost:80\" for \"--listen\" flag: want HOST:PORT"},
      {{"--listen", "127.0.0.1"},
       "invalid argument \"127.0.0.1\" for \"--listen\" flag: want HOST:PORT"},
      {{"--listen", "127.0.0.1:65536"},
       "invalid argument \"127.0.0.1:65536\" for \"--listen\" flag: want HOST:PORT"},
      {{"--listen", "127.0.0.1:"},
       "invalid argument \"127.0.0.1:\" for \"--listen\" flag: want HOST:PORT"},
      {{"--listen", "::1:80"}, "invalid argument \"::1:80\" for \"--listen\" flag: want HOST:PORT"},
      {{"--listen", "[127.0.0.1]:80"},
       "invalid argument \"[127.0.0.1]:80\" for \"--listen\" flag: want HOST:PORT"},
      {{"--udp-port", "-1"},
       "invalid argument \"-1\" for \"--udp-port\" flag: want a port, 0 to 65535"},
      {{"--mac", "409F38D107A"},
       "invalid argument \"409F38D107A\" for \"--mac\" flag: want twelve hex digits"},
      {{"--mac", "409F38D107AG"},
       "invalid argument \"409F38D107AG\" for \"--mac\" flag: want twelve hex digits"},
      {{"--firmware", "1,2"},
       "invalid argument \"1,2\" for \"--firmware\" flag: want letters, digits, \".\", \"_\" or "
       "\"-\""},
      {{"--firmware", ""},
       "invalid argument \"\" for \"--firmware\" flag: want letters, digits, \".\", \"_\" or "
       "\"-\""},
      {{"--revision", "a b"},
       "invalid argument \"a b\" for \"--revision\" flag: want letters and digits"},
      {{"--seed", "x"},
       "invalid argument \"x\" for \"--seed\" flag: want a decimal number below 2^64"},
      {{"--mode-placeholders", "no"},
       "invalid argument \"no\" for \"--mode-placeholders\" flag: want on or off"},
      {{"--state", "mode=5"},
       "invalid argument \"mode=5\" for \"--state\" flag: want a set_control_info query of "
       "settings the unit takes"},
      {{"--state", "mode=3&stemp=N/A"},
       "invalid argument \"mode=3&stemp=N/A\" for \"--state\" flag: want a set_control_info query "
       "of settings the unit takes"},
      {{"--fault", "/a=nope"},
       "invalid argument \"/a=nope\" for \"--fault\" flag: invalid fault kind \"nope\""},
      {{"--caps", "s_fdir=9"},
       "invalid argument \"s_fdir=9\" for \"--caps\" flag: want KEY=VALUE pairs joined by \",\": "
       "s_fdir 0-3, en_fdir 0 or 1, dmnd 0 or 1, en_spmode 0-7"},
      {{"--louvre", "both"},
       "invalid argument \"both\" for \"--louvre\" flag: want combined or split"},
      {{"--clock", "wrong"},
       "invalid argument \"wrong\" for \"--clock\" flag: want set, unset or a local time "
       "YYYY-MM-DDTHH:MM:SS"},
      {{"--protocol", "https"},
       "invalid argument \"https\" for \"--protocol\" flag: want classic, dsiot, secure or "
       "airbase"},
      {{"--key", "123456789012"},
       "invalid argument \"123456789012\" for \"--key\" flag: want the 13 digits of an "
       "adapter's sticker"},
      {{"--zones", "a,,b"},
       "invalid argument \"a,,b\" for \"--zones\" flag: want up to 8 names separated by \",\""},
      {{"--zones", "a,-"},
       "invalid argument \"a,-\" for \"--zones\" flag: want up to 8 names separated by \",\""},
      {{"--zones", "1,2,3,4,5,6,7,8,9"},
       "invalid argument \"1,2,3,4,5,6,7,8,9\" for \"--zones\" flag: want up to 8 names "
       "separated by \",\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    Options options;
    Parsed parsed = parse(c.args, options);
    EXPECT_EQ(parsed.status, 1);
    EXPECT_FALSE(parsed.ran);
    EXPECT_TRUE(parsed.err.starts_with("Error: " + c.message + "\nUsage:\n  brisko-sim [flags]\n"))
        << parsed.err;
  }
}

// A key without the secure protocol, or the secure protocol without a key,
// serves nothing.
TEST(Options, TheKeyGoesWithTheSecureProtocolOnly) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--protocol", "secure"},
        std::vector<std::string>{"--key", "0123456789012"},
        std::vector<std::string>{"--key", "0123456789012", "--protocol", "dsiot"}}) {
    SCOPED_TRACE(args.front());
    Options options;
    Parsed parsed = parse(args, options);
    EXPECT_EQ(parsed.status, 1);
    EXPECT_FALSE(parsed.ran);
  }
  Options options;
  Parsed parsed =
      parse({"--key", "0123456789012", "--protocol", "secure", "--keep-alive"}, options);
  EXPECT_TRUE(parsed.ran);
  EXPECT_EQ(options.identity.protocol, Protocol::kSecure);
  EXPECT_EQ(options.key, "0123456789012");
  EXPECT_TRUE(options.keep_alive);
}

// No JSON unit's clock is known: it cannot be one without.
TEST(Options, AUnitWithoutAClockIsNoJsonUnit) {
  Options options;
  Parsed parsed = parse({"--protocol", "dsiot", "--clock", "unset"}, options);
  EXPECT_EQ(parsed.status, 1);
  EXPECT_FALSE(parsed.ran);
  for (const char* protocol : {"classic", "airbase"}) {
    Options taken;
    EXPECT_TRUE(parse({"--protocol", protocol, "--clock", "unset"}, taken).ran) << protocol;
  }
}

// --clock's third form: the local time to start at, a real one, on any
// kind of unit; the last --clock wins.
TEST(Options, ClockTakesTheLocalTimeToStartAt) {
  Options options;
  ASSERT_TRUE(
      parse({"--protocol", "dsiot", "--clock", "unset", "--clock", "2024-02-29T23:59:58"}, options)
          .ran);
  EXPECT_EQ(options.clock, ClockState::kSet);
  ASSERT_TRUE(options.clock_start);
  EXPECT_EQ(options.clock_start->date, std::chrono::year(2024) / 2 / 29);
  EXPECT_EQ(options.clock_start->MinuteOfDay(), 23 * 60 + 59);
  EXPECT_EQ(options.clock_start->second, 58);
  Options set;
  ASSERT_TRUE(parse({"--clock", "2027-01-04T12:00:00", "--clock", "set"}, set).ran);
  EXPECT_FALSE(set.clock_start);
  for (const char* wrong :
       {"2023-02-29T12:00:00", "2027-01-04T24:00:00", "2027-01-04T12:60:00", "2027-01-04 12:00:00",
        "2027-1-4T12:00:00", "2027-01-04T12:00", "2027-01-04T12:00:00Z", "+027-01-04T12:00:00"}) {
    SCOPED_TRACE(wrong);
    Options refused;
    EXPECT_FALSE(parse({"--clock", wrong}, refused).ran);
  }
}

// The help is made from the option table; what it must keep is the text
// around it, and a width that a terminal and a man page take as it is.
TEST(Options, HelpKeepsItsSectionsWithinEightyColumns) {
  Options options;
  Parsed parsed = parse({"--help"}, options);
  EXPECT_EQ(parsed.status, 0);
  EXPECT_FALSE(parsed.ran);
  const std::string& help = parsed.out;
  for (const char* part : {"\n\nUsage:\n  brisko-sim [flags]\n", "\nFlags:\n", "  -v, --version ",
                           "      --fault ENDPOINT=KIND ", "\nEndpoints (",
                           "\nFaults: ", "\nConnections: ", "\nTry it:\n"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace sim

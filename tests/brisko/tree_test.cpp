#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/brisko/command_line/commands.hpp"
#include "cmd/brisko/settings/settings.hpp"
#include "pkg/cli/execute.hpp"
#include "tests/support/joined.hpp"

namespace {

using support::Joined;
using Words = std::vector<std::string>;

// What the settings should hold afterwards; unnamed fields keep their initial values.
struct Want {
  std::string address{};
  std::string configFile = "config.yaml";
  bool configFileGiven = false;
  bool Quiet = false;
  bool Verbose = false;
  std::string newTemperature{};
  std::string newMode{};
  std::string newFan{};
  daikin::FeatureSettings features{};
  bool forceClock = false;
};

// What the tree handed to its run: the run driver's seam.
struct Ran {
  Action action;
  Settings settings;
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
  std::vector<Ran> ran;
  Settings parsed;  // what the options wrote, whether a handler ran or not
};

Outcome RunBrisko(const Words& words) {
  Outcome outcome;
  auto run = [&outcome](Action action, const Settings& settings) {
    outcome.ran.push_back({action, settings});
    return 0;
  };
  std::ostringstream out;
  std::ostringstream err;
  outcome.status = cli::Execute(briskoCmd(outcome.parsed, run), words, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

std::vector<Action> actionsOf(const Outcome& outcome) {
  std::vector<Action> actions;
  for (const Ran& ran : outcome.ran) actions.push_back(ran.action);
  return actions;
}

TEST(BriskoTree, HandlersGetTheirActionAndTheSettings) {
  struct Case {
    Words words;
    std::optional<Action> action;  // none: no handler ran
    Want want;
  };
  const Case cases[] = {
      {{"status"}, Action::kStatus, {}},
      {{"on"}, Action::kPowerOn, {}},
      {{"off"}, Action::kPowerOff, {}},
      {{"-t", "22", "on"}, Action::kPowerOn, {.newTemperature = "22"}},
      {{"on", "-t", "22.5", "--mode=3", "-fA"},
       Action::kPowerOn,
       {.newTemperature = "22.5", .newMode = "3", .newFan = "A"}},
      // The settings besides the control record, each as the library takes it.
      {{"on", "--swing", "both", "--demand", "45"},
       Action::kPowerOn,
       {.features = {.Swing = 3, .DemandCap = 45}}},
      {{"on", "--swing=horizontal", "--swing", "off", "--demand=off"},
       Action::kPowerOn,
       {.features = {.Swing = 0, .DemandCap = 0}}},
      {{"on", "--powerful", "on", "--econo", "off", "--streamer=on"},
       Action::kPowerOn,
       {.features = {.Powerful = true, .Econo = false, .Streamer = true}}},
      {{"clock"}, Action::kClock, {}},
      {{"clock", "--force", "-a", "192.168.1.20"},
       Action::kClock,
       {.address = "192.168.1.20", .forceClock = true}},
      {{"energy", "-o", "prometheus", "-a", "192.168.1.20"},
       Action::kEnergy,
       {.address = "192.168.1.20"}},
      {{"-q", "status"}, Action::kStatus, {.Quiet = true}},
      {{"off", "-qv"}, Action::kPowerOff, {.Quiet = true, .Verbose = true}},
      {{"status", "--quiet=false", "-v=true"}, Action::kStatus, {.Verbose = true}},
      {{"--address", "192.168.1.20", "status"}, Action::kStatus, {.address = "192.168.1.20"}},
      {{"status", "-a192.168.1.20"}, Action::kStatus, {.address = "192.168.1.20"}},
      {{"-c", "other.yaml", "off"},
       Action::kPowerOff,
       {.configFile = "other.yaml", .configFileGiven = true}},
      // Named, the default file must exist too.
      {{"on", "--config=config.yaml", "--"},
       Action::kPowerOn,
       {.configFile = "config.yaml", .configFileGiven = true}},
      // A text option takes the word after it, so the search stays at the root.
      {{"-a", "status"}, std::nullopt, {.address = "status"}},
      {{"-v"}, std::nullopt, {.Verbose = true}},
      {{"nosuchword", "status"}, std::nullopt, {}},
      {{"status", "extra"}, std::nullopt, {}},
      {{"status", "-t", "22"}, std::nullopt, {}},
      {{"status", "--version"}, std::nullopt, {}},
      {{"status", "--help"}, std::nullopt, {}},
      {{"help", "on"}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.words));
    Outcome outcome = RunBrisko(c.words);
    EXPECT_EQ(actionsOf(outcome),
              c.action ? std::vector<Action>{*c.action} : std::vector<Action>{});
    const Settings& got = outcome.ran.empty() ? outcome.parsed : outcome.ran.front().settings;
    EXPECT_EQ(got.address, c.want.address);
    EXPECT_EQ(got.configFile, c.want.configFile);
    EXPECT_EQ(got.configFileGiven, c.want.configFileGiven);
    EXPECT_EQ(got.Quiet, c.want.Quiet);
    EXPECT_EQ(got.Verbose, c.want.Verbose);
    EXPECT_EQ(got.newTemperature, c.want.newTemperature);
    EXPECT_EQ(got.newMode, c.want.newMode);
    EXPECT_EQ(got.newFan, c.want.newFan);
    EXPECT_EQ(got.features.Swing, c.want.features.Swing);
    EXPECT_EQ(got.features.Powerful, c.want.features.Powerful);
    EXPECT_EQ(got.features.Econo, c.want.features.Econo);
    EXPECT_EQ(got.features.Streamer, c.want.features.Streamer);
    EXPECT_EQ(got.features.DemandCap, c.want.features.DemandCap);
    EXPECT_EQ(got.forceClock, c.want.forceClock);
  }
}

// --subnet adds a range each time, before or after the command word, as
// the library takes it.
TEST(BriskoTree, EveryRangeGivenIsKeptInOrder) {
  Outcome outcome = RunBrisko(
      {"--subnet", "10.0.1.7/24", "off", "--subnet=192.168.5.0/32", "--subnet", "10.0.1.0/24"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(actionsOf(outcome), std::vector<Action>{Action::kPowerOff});
  std::vector<std::string> ranges;
  for (const auto& range : outcome.ran[0].settings.subnets) ranges.push_back(range.Text());
  EXPECT_EQ(ranges, (std::vector<std::string>{"10.0.1.0/24", "192.168.5.0/32", "10.0.1.0/24"}));
}

// serve's options, each marked given so that it wins over the file.
TEST(BriskoTree, ServeTakesWhereAndHowOften) {
  using std::chrono::milliseconds;
  struct Case {
    Words words;
    std::string listen;  // as ListenText writes it, or "off"
    milliseconds interval;
    milliseconds rediscover;
    ServeGiven given;
  };
  const milliseconds minute(60000);
  const milliseconds fiveMinutes(300000);
  const Case cases[] = {
      {{"serve"}, ":19930", minute, fiveMinutes, {}},
      {{"serve", "--listen", "127.0.0.1:0"}, "127.0.0.1:0", minute, fiveMinutes, {.listen = true}},
      {{"serve", "--listen=[::1]:9000", "--interval", "2m30s"},
       "[::1]:9000",
       milliseconds(150000),
       fiveMinutes,
       {.listen = true, .interval = true}},
      {{"serve", "--listen", "off", "--rediscover", "1h"},
       "off",
       minute,
       milliseconds(3600000),
       {.listen = true, .rediscover = true}},
      {{"-a", "192.168.1.20", "serve", "--listen", ":80"},
       ":80",
       minute,
       fiveMinutes,
       {.listen = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.words));
    Outcome outcome = RunBrisko(c.words);
    ASSERT_EQ(actionsOf(outcome), std::vector<Action>{Action::kServe});
    const Settings& got = outcome.ran[0].settings;
    EXPECT_EQ(got.serve.listen ? ListenText(*got.serve.listen) : "off", c.listen);
    EXPECT_EQ(got.serve.interval, c.interval);
    EXPECT_EQ(got.serve.rediscover, c.rediscover);
    EXPECT_EQ(got.serveGiven.listen, c.given.listen);
    EXPECT_EQ(got.serveGiven.interval, c.given.interval);
    EXPECT_EQ(got.serveGiven.rediscover, c.given.rediscover);
  }
}

TEST(BriskoTree, OptionsOfOnBelongToOnAlone) {
  for (const Words& words : {Words{"off", "--mode", "3"}, Words{"-m3", "status"}}) {
    SCOPED_TRACE(Joined(words));
    Outcome outcome = RunBrisko(words);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.ran.empty());
  }
  EXPECT_TRUE(
      RunBrisko({"-m3", "status"}).err.starts_with("Error: unknown shorthand flag: 'm' in -m3\n"));
  EXPECT_TRUE(RunBrisko({"off", "--fan", "A"}).err.starts_with("Error: unknown flag: --fan\n"));
  EXPECT_TRUE(
      RunBrisko({"status", "--demand", "50"}).err.starts_with("Error: unknown flag: --demand\n"));
  EXPECT_TRUE(RunBrisko({"on", "--force"}).err.starts_with("Error: unknown flag: --force\n"));
}

}  // namespace

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/brisko/command_line/commands.hpp"
#include "cmd/brisko/command_line/run_command.hpp"
#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/config/settings.hpp"
#include "pkg/cli/execute.hpp"
#include "tests/support/joined.hpp"

// Stands in for the run driver: the tree is checked up to the seam.
static std::vector<int> actions;
int runBriskoCmd(int action) {
  actions.push_back(action);
  return 0;
}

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
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunBrisko(const Words& words) {
  settings() = Settings{};
  actions.clear();
  std::ostringstream out;
  std::ostringstream err;
  int status = cli::Execute(briskoCmd(), words, out, err);
  return {status, out.str(), err.str()};
}

TEST(BriskoTree, HandlersGetTheirActionAndTheSettings) {
  struct Case {
    Words words;
    int action;  // 0: no handler ran
    Want want;
  };
  const Case cases[] = {
      {{"status"}, kStatus, {}},
      {{"on"}, kPowerOn, {}},
      {{"off"}, kPowerOff, {}},
      {{"-t", "22", "on"}, kPowerOn, {.newTemperature = "22"}},
      {{"on", "-t", "22.5", "--mode=3", "-fA"},
       kPowerOn,
       {.newTemperature = "22.5", .newMode = "3", .newFan = "A"}},
      // The settings besides the control record, each as the library takes it.
      {{"on", "--swing", "both", "--demand", "45"},
       kPowerOn,
       {.features = {.Swing = 3, .DemandCap = 45}}},
      {{"on", "--swing=horizontal", "--swing", "off", "--demand=off"},
       kPowerOn,
       {.features = {.Swing = 0, .DemandCap = 0}}},
      {{"on", "--powerful", "on", "--econo", "off", "--streamer=on"},
       kPowerOn,
       {.features = {.Powerful = true, .Econo = false, .Streamer = true}}},
      {{"-q", "status"}, kStatus, {.Quiet = true}},
      {{"off", "-qv"}, kPowerOff, {.Quiet = true, .Verbose = true}},
      {{"status", "--quiet=false", "-v=true"}, kStatus, {.Verbose = true}},
      {{"--address", "192.168.1.20", "status"}, kStatus, {.address = "192.168.1.20"}},
      {{"status", "-a192.168.1.20"}, kStatus, {.address = "192.168.1.20"}},
      {{"-c", "other.yaml", "off"},
       kPowerOff,
       {.configFile = "other.yaml", .configFileGiven = true}},
      // Named, the default file must exist too.
      {{"on", "--config=config.yaml", "--"},
       kPowerOn,
       {.configFile = "config.yaml", .configFileGiven = true}},
      // A text option takes the word after it, so the search stays at the root.
      {{"-a", "status"}, 0, {.address = "status"}},
      {{"-v"}, 0, {.Verbose = true}},
      {{"nosuchword", "status"}, 0, {}},
      {{"status", "extra"}, 0, {}},
      {{"status", "-t", "22"}, 0, {}},
      {{"status", "--version"}, 0, {}},
      {{"status", "--help"}, 0, {}},
      {{"help", "on"}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.words));
    RunBrisko(c.words);
    EXPECT_EQ(actions, c.action == 0 ? std::vector<int>{} : std::vector<int>{c.action});
    const Settings& got = settings();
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
  }
}

// serve's options, each marked given so that it wins over the file.
TEST(BriskoTree, ServeTakesWhereAndHowOften) {
  using std::chrono::milliseconds;
  struct Case {
    Words words;
    std::optional<ListenAddress> listen;
    milliseconds interval;
    milliseconds rediscover;
    ServeGiven given;
  };
  const ListenAddress everywhere{.host = "", .port = kDefaultServePort};
  const Case cases[] = {
      {{"serve"}, everywhere, milliseconds(60000), milliseconds(300000), {}},
      {{"serve", "--listen", "127.0.0.1:0"},
       ListenAddress{.host = "127.0.0.1", .port = 0},
       milliseconds(60000),
       milliseconds(300000),
       {.listen = true}},
      {{"serve", "--listen=[::1]:9000", "--interval", "2m30s"},
       ListenAddress{.host = "::1", .port = 9000},
       milliseconds(150000),
       milliseconds(300000),
       {.listen = true, .interval = true}},
      {{"serve", "--listen", "off", "--rediscover", "1h"},
       std::nullopt,
       milliseconds(60000),
       milliseconds(3600000),
       {.listen = true, .rediscover = true}},
      {{"-a", "192.168.1.20", "serve", "--listen", ":80"},
       ListenAddress{.host = "", .port = 80},
       milliseconds(60000),
       milliseconds(300000),
       {.listen = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.words));
    RunBrisko(c.words);
    EXPECT_EQ(actions, std::vector<int>{kServe});
    const Settings& got = settings();
    ASSERT_EQ(got.serve.listen.has_value(), c.listen.has_value());
    if (c.listen) {
      EXPECT_EQ(got.serve.listen->host, c.listen->host);
      EXPECT_EQ(got.serve.listen->port, c.listen->port);
    }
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
    EXPECT_TRUE(actions.empty());
  }
  EXPECT_TRUE(
      RunBrisko({"-m3", "status"}).err.starts_with("Error: unknown shorthand flag: 'm' in -m3\n"));
  EXPECT_TRUE(RunBrisko({"off", "--fan", "A"}).err.starts_with("Error: unknown flag: --fan\n"));
  EXPECT_TRUE(
      RunBrisko({"status", "--demand", "50"}).err.starts_with("Error: unknown flag: --demand\n"));
}

}  // namespace

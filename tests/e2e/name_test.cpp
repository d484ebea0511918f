// Units chosen by name (--name), and the machine outputs over several units
// of a house: discovered brisko-sim units on the test network, or the unit
// of --address on loopback.
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/output_checks.hpp"

namespace e2e {
namespace {

using Words = std::vector<std::string>;

// Unit 1 has a name with a space and a non-ASCII letter, unit 2 another.
class NamedUnitsTest : public SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    ASSERT_NO_FATAL_FAILURE(
        StartUnits("bn", "10.231.0", {FixedUnit({"--name", "Chambre à coucher"}), FixedUnit()}));
  }

  std::string blockOf(int unit, const std::string& name) {
    std::string block = FixedUnitBlock(Unit(unit));
    block.replace(block.find("Living room"), std::string("Living room").size(), name);
    return block;
  }
};

TEST_F(NamedUnitsTest, OnlyTheNamedUnitIsReadOrSwitched) {
  // ASCII letters compare without case, others byte for byte.
  auto status = InClient({"-q", "--name", "CHAMBRE à COUCHER", "status"});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.err, "");
  EXPECT_EQ(status.out, blockOf(1, "Chambre à coucher"));

  auto off = InClient({"-q", "--name", "living ROOM", "off"});
  EXPECT_EQ(off.exit_code, 0) << off.err;
  EXPECT_EQ(off.out, "Switching " + Unit(2) + " off\n");

  // Discovery's answers carry the names: the unit of the other name is sent
  // no request at all.
  auto named = sims_[0]->Requests();
  auto other = sims_[1]->Requests();
  EXPECT_EQ(named.size(), 4u) << "status reads the four records";
  EXPECT_EQ(other.size(), 3u) << "off reads the identity and the control, and writes it";
  for (const std::string& request : named) {
    EXPECT_EQ(request.find("set_control_info"), std::string::npos) << request;
  }
}

TEST_F(NamedUnitsTest, ANameNoUnitHasIsOneErrorLine) {
  for (const char* name : {"Bedroom", "chambre À coucher"}) {
    SCOPED_TRACE(name);
    auto r = InClient({"-q", "--name", name, "off"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, ErrorLine("No unit named \"" + std::string(name) + "\" answered discovery."));
  }
  for (auto& sim : sims_) EXPECT_EQ(sim->Requests(), std::vector<std::string>{});
}

// An empty name, from the command line or the file, names no unit: like an
// empty --address it is refused before discovery, and no unit hears of it.
TEST_F(NamedUnitsTest, AnEmptyNameIsRefusedAndNothingIsSent) {
  for (const Words& args : {Words{"off", "--name", ""}, Words{"off", "--name="}}) {
    SCOPED_TRACE(args.back());
    auto r = InClient(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(
        r.err.starts_with("Error: invalid argument \"\" for \"--name\" flag: empty name "
                          "(leave out --name to take every unit)\nUsage:\n"))
        << r.err;
  }
  struct Case {
    std::string content;
    std::string error;
  };
  const Case files[] = {
      {"name: ''\n", "line 1, column 7: name is empty (leave it out, or null, to take every unit)"},
      {"<<: {name: Bedroom}\n",
       "line 1, column 1: name under a merge key (<<) is not read: write it at the top level"},
  };
  for (const Case& c : files) {
    SCOPED_TRACE(c.content);
    std::string path = dir().Write("config.yaml", c.content);
    auto r = InClient({"-q", "off", "-c", path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, FatalLine("Could not load config: Unmarshal error: " + c.error));
  }
  for (auto& sim : sims_) EXPECT_EQ(sim->Requests(), std::vector<std::string>{});
}

// Without --address every round discovers anew: a unit that stops
// answering drops out of the rounds.
TEST_F(NamedUnitsTest, AWatchDiscoversEveryRound) {
  support::ProcessOptions options;
  options.argv = InClientArgv();
  options.argv.insert(options.argv.end(),
                      {"/usr/bin/env", "BRISKO_TEST_WATCH_FLOOR=1ms", support::BriskoPath(), "-q",
                       "-o", "json", "status", "--watch", "1ms"});
  support::Background brisko(options);
  auto addressOf = [&] {
    std::string line = brisko.ReadLine();
    return line.empty() ? "" : std::string(nlohmann::json::parse(line)["address"]);
  };
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> both = {addressOf(), addressOf()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{Unit(1), Unit(2)})) << "round " << round;
  }
  sims_[1].reset();
  // A round under way may still have read it; two rounds on it is gone.
  std::vector<std::string> later;
  for (int i = 0; i < 6; ++i) later.push_back(addressOf());
  EXPECT_EQ(std::vector<std::string>(later.end() - 2, later.end()),
            (std::vector<std::string>{Unit(1), Unit(1)}));
  brisko.Signal(SIGTERM);
  EXPECT_EQ(brisko.Wait().exit_code, 0);
}

// A classic, a JSON and a failing unit read by one status: one exposition
// that promtool takes, a daikin_up for each unit; one JSON line for each.
class MixedHouseTest : public SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    ASSERT_NO_FATAL_FAILURE(
        StartUnits("bo", "10.232.0",
                   {FixedUnit(),
                    {"--protocol", "dsiot", "--name", "Büro"},
                    FixedUnit({"--fault", "/aircon/get_sensor_info=body=ret=NG"})}));
  }
};

TEST_F(MixedHouseTest, EveryUnitIsInTheOutput) {
  auto prometheus = InClient({"-q", "-o", "prometheus", "status"});
  EXPECT_EQ(prometheus.exit_code, 1);
  EXPECT_EQ(support::PromtoolProblems(prometheus.out), "");
  auto samples = support::Samples(prometheus.out);
  for (int k = 1; k <= 3; ++k) {
    auto up = samples.lower_bound("daikin_up{address=\"" + Unit(k) + "\"");
    ASSERT_NE(up, samples.end());
    EXPECT_TRUE(up->first.starts_with("daikin_up{address=\"" + Unit(k) + "\"")) << up->first;
    EXPECT_EQ(up->second, k == 3 ? 0 : 1) << Unit(k);
  }
  EXPECT_EQ(Count(prometheus.out, "kind=\"dsiot\""), 1u) << prometheus.out;

  auto json = InClient({"-q", "-o", "json", "status"});
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_EQ(support::SchemaProblems(json.out), "");
  std::istringstream lines(json.out);
  std::string line;
  std::vector<std::string> kinds;
  while (std::getline(lines, line)) {
    auto object = nlohmann::json::parse(line);
    kinds.push_back(object.contains("error") ? "error" : std::string(object["kind"]));
  }
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::string>{"classic", "dsiot", "error"}));
}

// The unit given by address is the one meant: one whose name differs is an
// error, and is sent nothing after its identity.
TEST(NameWithAddress, AUnitOfAnotherNameIsAnError) {
  TempDir dir;
  Sim sim(FixedUnit());
  auto same = Brisko({"-q", "--name", "LIVING room", "status", "-a", sim.address()}, dir);
  EXPECT_EQ(same.exit_code, 0) << same.err;
  EXPECT_EQ(same.out, FixedUnitBlock(sim.address()));

  auto other = Brisko({"-q", "--name", "Bedroom", "on", "-a", sim.address()}, dir);
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_EQ(other.out, "");
  EXPECT_EQ(other.err,
            ErrorLine(sim.address() + ": the unit is named \"Living room\", not \"Bedroom\""));

  auto requests = sim.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(requests.back().starts_with("GET /common/basic_info ")) << requests.back();
}

// name: in the configuration file means the same; --name wins over it.
TEST(NameWithAddress, TheFilesNameMeansTheSame) {
  TempDir dir;
  Sim sim(FixedUnit());
  dir.Write("config.yaml", "name: Bedroom\n");
  auto fromFile = Brisko({"-q", "status", "-a", sim.address()}, dir);
  EXPECT_EQ(fromFile.exit_code, 1);
  EXPECT_EQ(fromFile.err,
            ErrorLine(sim.address() + ": the unit is named \"Living room\", not \"Bedroom\""));
  auto optionWins = Brisko({"-q", "--name", "living room", "status", "-a", sim.address()}, dir);
  EXPECT_EQ(optionWins.exit_code, 0) << optionWins.err;
  EXPECT_EQ(optionWins.out, FixedUnitBlock(sim.address()));
}

}  // namespace
}  // namespace e2e

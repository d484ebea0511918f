#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/forged_answers.hpp"

namespace e2e {
namespace {

const std::string kNear = "10.216.0";

// The units of every "Current ADDRESS:" line, sorted; a unit read twice is
// there twice.
std::vector<std::string> UnitsRead(const std::string& out) {
  std::vector<std::string> units;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Current ") && line.ends_with(":")) {
      units.push_back(line.substr(8, line.size() - 9));
    }
  }
  std::sort(units.begin(), units.end());
  return units;
}

std::vector<std::string> Sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

// Two units on the client's own network and, behind the router, two on far
// subnet 1 (172.20.1.0/24), the first with fixed replies, and a JSON unit
// on far subnet 2 (172.20.2.0/24).
class FarUnitsTest : public SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    ASSERT_NO_FATAL_FAILURE(
        StartUnits("bsn", kNear, {{}, {}}, {{FixedUnit(), {}}, {{"--protocol", "dsiot"}}}));
  }

  // UDP datagrams the client has sent so far, from its namespace's counters.
  long DatagramsSent() {
    support::ProcessOptions options;
    options.argv = InClientArgv();
    options.argv.insert(options.argv.end(), {"/bin/cat", "/proc/net/snmp"});
    auto snmp = support::Run(options);
    std::istringstream lines(snmp.out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("Udp: ")) continue;
      std::istringstream fields(line.substr(5));
      std::vector<std::string> row{std::istream_iterator<std::string>(fields), {}};
      if (names.empty()) {
        names = row;
        continue;
      }
      auto at = std::find(names.begin(), names.end(), "OutDatagrams");
      if (at != names.end()) return std::stol(row[size_t(at - names.begin())]);
    }
    ADD_FAILURE() << "no UDP counters in " << snmp.out;
    return -1;
  }

  const std::vector<std::string> kFar1Units = {FarUnit(1, 1), FarUnit(1, 2)};
};

TEST_F(FarUnitsTest, TheBroadcastFindsOnlyTheNearUnits) {
  auto r = InClient({"status", "-q"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(UnitsRead(r.out), Sorted({Unit(1), Unit(2)}));
}

// A far unit is read as any other: its whole block, the sender of its
// answer as its address; the broadcast still finds the near ones. One
// datagram went to each host of the range, and one to the broadcast.
TEST_F(FarUnitsTest, ARangeSweptFindsItsFarUnits) {
  long before = DatagramsSent();
  auto r = InClient({"status", "-q", "--subnet", "172.20.1.0/24"});
  long sent = DatagramsSent() - before;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(UnitsRead(r.out), Sorted({Unit(1), Unit(2), FarUnit(1, 1), FarUnit(1, 2)}));
  EXPECT_EQ(Count(r.out, FixedUnitBlock(FarUnit(1, 1))), 1u) << r.out;
  EXPECT_EQ(sent, 1 + 254);

  auto off = InClient({"off", "-q", "--subnet", "172.20.1.0/24"});
  EXPECT_EQ(off.exit_code, 0) << off.err;
  for (const auto& unit : kFar1Units) {
    EXPECT_EQ(Count(off.out, "Switching " + unit + " off\n"), 1u) << off.out;
  }
}

// The near units answer the broadcast and the sweep of their own range; a
// range inside another adds no datagram. Every unit is read once, the JSON
// one of the far subnet 2 among them.
TEST_F(FarUnitsTest, NearAndFarRangesReadEachUnitOnce) {
  long before = DatagramsSent();
  auto r = InClient({"-o", "json", "status", "-q", "--subnet", kNear + ".0/24", "--subnet",
                     "172.20.1.0/24", "--subnet", "172.20.1.0/25", "--subnet", "172.20.2.0/24"});
  long sent = DatagramsSent() - before;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> all = {Unit(1), Unit(2), FarUnit(1, 1), FarUnit(1, 2), FarUnit(2, 1)};
  EXPECT_EQ(Count(r.out, "\n"), all.size()) << r.out;
  for (const auto& unit : all) {
    EXPECT_EQ(Count(r.out, "\"address\":\"" + unit + "\""), 1u) << unit << "\n" << r.out;
  }
  EXPECT_EQ(Count(r.out, "\"kind\":\"dsiot\""), 1u) << r.out;
  EXPECT_EQ(sent, 1 + 3 * 254);
}

// A unit of the range swept answers for addresses it was not asked at:
// for a unit of a range not swept (which would be read, as it answers
// HTTP), for the range's network and broadcast addresses and an address of
// no subnet here. None of them is a unit.
TEST_F(FarUnitsTest, AnAnswerFromOutsideTheRangeIsIgnored) {
  const std::vector<support::Forgery> forgeries = {
      {FarUnit(2, 1)}, {"172.20.1.0"}, {"172.20.1.255"}, {"10.99.0.7"}};
  support::ForgedAnswers forged(Namespace("far1-unit2"), forgeries);
  auto r = InClient({"status", "-q", "-v", "--subnet", "172.20.1.0/24"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(UnitsRead(r.out), Sorted({Unit(1), Unit(2), FarUnit(1, 1), FarUnit(1, 2)}));
  for (const auto& f : forgeries) {
    EXPECT_GE(Count(r.out, DebugLine(f.source + ":30050: Not a unit address, skipping.")), 1u)
        << f.source << " never arrived\n"
        << r.out;
  }
  EXPECT_GE(forged.Sent(), forgeries.size());
}

// Refused before anything is sent: not even the broadcast goes.
TEST_F(FarUnitsTest, RangesThatMayNotBeSweptAreRefusedAndNothingIsSent) {
  const std::string privateOnly =
      "not a private range: only private ranges are swept (10.0.0.0/8, 172.16.0.0/12, "
      "192.168.0.0/16, 100.64.0.0/10, 169.254.0.0/16)";
  struct Case {
    std::vector<std::string> args;
    std::string file;  // config.yaml; empty for none
    std::string err;   // the first line of standard error
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"status", "--subnet", "8.8.8.0/24"},
       "",
       R"(Error: invalid argument "8.8.8.0/24" for "--subnet" flag: )" + privateOnly,
       ""},
      {{"status", "--subnet", "172.20.0.0/19"},
       "",
       R"(Error: invalid argument "172.20.0.0/19" for "--subnet" flag: a /19 holds 8192 )"
       "addresses: a range holds at most 4096 (a /20)",
       ""},
      {{"off", "--subnet=172.20.1/24"},
       "",
       R"(Error: invalid argument "172.20.1/24" for "--subnet" flag: not an IPv4 network )"
       "written A.B.C.D/N",
       ""},
      {{"status"},
       "subnets: []\n",
       "",
       InfoLine("Read yaml config \"config.yaml\"") +
           FatalLine("Could not load config: Unmarshal error: line 1, column 10: subnets is an "
                     "empty list: list the ranges to sweep, or leave it out")},
      {{"status", "--subnet", "172.20.0.0/20"},
       "subnets: [172.20.16.0/24]\n",
       "",
       InfoLine("Read yaml config \"config.yaml\"") +
           FatalLine("Could not load config: subnets: with those of --subnet, the ranges hold "
                     "4352 addresses together: at most 4096 are swept in all")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::filesystem::remove(dir().path() / "config.yaml");
    if (!c.file.empty()) dir().Write("config.yaml", c.file);
    long before = DatagramsSent();
    auto r = InClient(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(DatagramsSent() - before, 0);
  }
}

// The ranges of the file add to discovery, and to those of --subnet.
TEST_F(FarUnitsTest, TheFileSRangesAddToThoseOfTheCommandLine) {
  dir().Write("config.yaml", "subnets:\n  - 172.20.1.0/24\n");
  auto fromFile = InClient({"status", "-q"});
  EXPECT_EQ(fromFile.exit_code, 0) << fromFile.err;
  EXPECT_EQ(UnitsRead(fromFile.out), Sorted({Unit(1), Unit(2), FarUnit(1, 1), FarUnit(1, 2)}));

  auto both = InClient({"status", "-q", "--subnet", "172.20.2.0/24"});
  EXPECT_EQ(both.exit_code, 0) << both.err;
  EXPECT_EQ(UnitsRead(both.out),
            Sorted({Unit(1), Unit(2), FarUnit(1, 1), FarUnit(1, 2), FarUnit(2, 1)}));
}

}  // namespace
}  // namespace e2e

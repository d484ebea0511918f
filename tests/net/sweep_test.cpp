#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "api/discovery/net.hpp"
#include "tests/net/console_capture.hpp"
#include "tests/support/await.hpp"
#include "tests/support/count.hpp"
#include "tests/support/peer_link.hpp"
#include "tests/support/process.hpp"
#include "tests/support/udp.hpp"

namespace daikin {
namespace {

using namespace std::chrono_literals;
using support::Await;
using support::Count;
using support::UdpAnswerer;
using testing::CapturedStdout;
using testing::Debug;
using testing::Warn;

std::vector<std::string> Sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return Sorted(lines);
}

std::vector<SweepRange> Ranges(const std::vector<std::string>& texts) {
  std::vector<SweepRange> ranges;
  for (const auto& text : texts) {
    auto [range, err] = ParseSweepRange(text);
    EXPECT_FALSE(err) << text;
    ranges.push_back(range);
  }
  return ranges;
}

// The test's host is 10.213.9.1 on the near link, whose broadcast reaches
// the near unit 10.213.9.11. The far link carries no address of the test's
// host, only a route to 10.213.16.0/20: no broadcast goes there, as none
// crosses a router, and its hosts (10.213.20.11, .12 and 10.213.21.5)
// hear only what is sent to their own addresses.
class SweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(HasFatalFailure());
    support::Shell("ip route add 10.213.16.0/20 dev nv1");
    far.Run([] { support::Shell("ip route add 10.213.9.0/24 dev eth0"); });
  }

  struct Outcome {
    Error err;
    std::string logged;
  };

  Outcome Discover(const std::vector<std::string>& ranges, bool verbose = true) {
    auto [made, err] = NewNetwork({DebugOption(verbose), SubnetOption(Ranges(ranges))});
    EXPECT_FALSE(err) << err.Message();
    network = std::move(made);
    CapturedStdout out;
    Error discovered = Await(network->Discover());
    return {discovered, out.Finish()};
  }

  std::vector<std::string> Units() const {
    std::vector<std::string> keys;
    for (const auto& [key, unit] : network->Devices) keys.push_back(key);
    return Sorted(keys);
  }

  support::PeerLink near{"nv0", "10.213.9.1/24", {"10.213.9.11/24"}};
  support::PeerLink far{"nv1", "", {"10.213.20.11/24", "10.213.20.12/24", "10.213.21.5/24"}};
  std::unique_ptr<DaikinNetwork> network;
};

// The sweep asks every host of the range, each once, beside the broadcast;
// the hosts without a unit cost no line.
TEST_F(SweepTest, FindsTheUnitsOfARangeBesideTheBroadcast) {
  UdpAnswerer nearUnit(near, {"near"});
  UdpAnswerer farUnits(far, {"far"}, {"10.213.20.11", "10.213.20.12"});
  Outcome run = Discover({"10.213.20.0/24"});
  EXPECT_FALSE(run.err) << run.err.Message();
  EXPECT_EQ(Units(), (std::vector<std::string>{"10.213.20.11", "10.213.20.12", "10.213.9.11"}));
  EXPECT_EQ(Sorted(farUnits.Destinations()),
            (std::vector<std::string>{"10.213.20.11", "10.213.20.12"}));
  // Each far request is answered from both far addresses.
  std::string farAnswers =
      Debug("3 bytes from 10.213.20.11:30050: far") + Debug("3 bytes from 10.213.20.12:30050: far");
  EXPECT_EQ(
      Lines(run.logged),
      Lines(Debug("Broadcast addresses: [10.213.9.255]") + Debug("Start polling to: 10.213.9.255") +
            Debug("4 bytes from 10.213.9.11:30050: near") + farAnswers + farAnswers +
            Debug("Swept 10.213.20.0/24: datagrams sent 254, units answered 2")));
}

TEST_F(SweepTest, WithoutARangeNothingBeyondTheBroadcastIsAsked) {
  UdpAnswerer nearUnit(near, {"near"});
  UdpAnswerer farUnits(far, {"far"}, {"10.213.20.11"});
  Outcome run = Discover({}, false);
  EXPECT_FALSE(run.err);
  EXPECT_EQ(run.logged, "");
  EXPECT_EQ(Units(), std::vector<std::string>{"10.213.9.11"});
  EXPECT_TRUE(farUnits.Requests().empty());
}

// An answer from outside every range swept is no unit, even from a host
// that could be one: whoever answers for an address it was not asked at.
TEST_F(SweepTest, TakesAnswersOnlyFromTheRangesSwept) {
  UdpAnswerer farUnits(far, {"far"}, {"10.213.20.11", "10.213.20.12", "10.213.21.5"});
  Outcome run = Discover({"10.213.20.11/32"});
  EXPECT_FALSE(run.err);
  EXPECT_EQ(Units(), std::vector<std::string>{"10.213.20.11"});
  EXPECT_EQ(farUnits.Destinations(), std::vector<std::string>{"10.213.20.11"});
  for (std::string outside : {"10.213.20.12", "10.213.21.5"}) {
    EXPECT_EQ(Count(run.logged, Debug(outside + ":30050: Not a unit address, skipping.")), 1u)
        << run.logged;
  }
}

// Ranges that overlap, and a range given twice: each address is asked once,
// and each range has its line with what went to its own hosts.
TEST_F(SweepTest, AsksEachAddressOnceHoweverTheRangesOverlap) {
  UdpAnswerer farUnits(far, {"far"}, {"10.213.20.11", "10.213.20.12"});
  Outcome run = Discover({"10.213.20.0/25", "10.213.20.0/24", "10.213.20.11/32", "10.213.20.0/25"});
  EXPECT_FALSE(run.err);
  EXPECT_EQ(Sorted(farUnits.Destinations()),
            (std::vector<std::string>{"10.213.20.11", "10.213.20.12"}));
  EXPECT_EQ(Units(), (std::vector<std::string>{"10.213.20.11", "10.213.20.12"}));
  for (std::string line : {"Swept 10.213.20.0/25: datagrams sent 126, units answered 2",
                           "Swept 10.213.20.0/24: datagrams sent 254, units answered 2",
                           "Swept 10.213.20.11/32: datagrams sent 1, units answered 1"}) {
    EXPECT_EQ(Count(run.logged, Debug(line)), 1u) << line << "\n" << run.logged;
  }
}

// Nothing routes to 10.213.40.0/24: every send fails at once. The range
// gets one warning, not a line per address, and the others are swept.
TEST_F(SweepTest, FailedSendsAreOneWarningPerRange) {
  UdpAnswerer farUnits(far, {"far"}, {"10.213.20.11"});
  Outcome run = Discover({"10.213.40.0/24", "10.213.20.11/32"}, false);
  EXPECT_FALSE(run.err);
  EXPECT_EQ(run.logged,
            Warn("10.213.40.0/24: 254 of 254 discovery requests not sent; the first: sendto "
                 "10.213.40.1:30050: network is unreachable"));
  EXPECT_EQ(Units(), std::vector<std::string>{"10.213.20.11"});
}

// A sweep stops sending at discovery's time limit: 50 ms of a /20 that
// would take 0.41 s.
TEST_F(SweepTest, StopsAtTheTimeLimit) {
  auto [made, err] = NewNetwork({DebugOption(true), SubnetOption(Ranges({"10.213.16.0/20"}))});
  made->DiscoveryTimeLimit = 50ms;
  CapturedStdout out;
  EXPECT_FALSE(Await(made->Discover()));
  std::string logged = out.Finish();
  std::string prefix = "Swept 10.213.16.0/20: datagrams sent ";
  auto at = logged.find(prefix);
  ASSERT_NE(at, std::string::npos) << logged;
  int sent = std::stoi(logged.substr(at + prefix.size()));
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, 4094);
}

TEST(SweepRefusalTest, RangesThatMayNotBeSweptAreAnErrorAndNothingIsSent) {
  SweepRange open{.network = {8, 8, 8, 0}, .prefixLength = 24};
  auto [network, err] = NewNetwork({SubnetOption({open})});
  EXPECT_EQ(err.Message(),
            "8.8.8.0/24: not a private range: only private ranges are swept (10.0.0.0/8, "
            "172.16.0.0/12, 192.168.0.0/16, 100.64.0.0/10, 169.254.0.0/16)");
  EXPECT_EQ(Await(network->Discover()).Message(), err.Message());
  auto [wide, wideErr] = NewNetwork({SubnetOption(Ranges({"10.1.0.0/20", "10.2.0.0/20"}))});
  EXPECT_EQ(wideErr.Message(),
            "the ranges hold 8192 addresses together: at most 4096 are swept in all");
  EXPECT_EQ(Await(wide->Discover()).Message(), wideErr.Message());
}

}  // namespace
}  // namespace daikin

#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/discovery/net.hpp"
#include "tests/net/console_capture.hpp"
#include "tests/support/await.hpp"
#include "tests/support/peer_link.hpp"
#include "tests/support/process.hpp"
#include "tests/support/udp.hpp"

namespace daikin {
namespace {

using support::Await;

using namespace std::chrono_literals;
using support::UdpAnswerer;
using testing::CapturedStdout;
using testing::Debug;

// How long a poll waits for the next answer. The answerers run on threads of
// their own, which a loaded machine may leave waiting for a good part of a
// second; the tool's own default.
constexpr auto kAnswerWait = 1s;

std::unique_ptr<DaikinNetwork> Verbose() {
  auto [network, err] = NewNetwork({DebugOption(true)});
  EXPECT_FALSE(err);
  network->PollInterval = kAnswerWait;
  return std::move(network);
}

std::vector<std::string> Units(const DaikinNetwork& network) {
  std::vector<std::string> keys;
  for (const auto& [key, unit] : network.Devices) {
    EXPECT_EQ(unit.Address, key);
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct Outcome {
  Error err;
  std::string logged;
};

Outcome Discover(DaikinNetwork& network) {
  CapturedStdout out;
  Error err = Await(network.Discover());
  return {err, out.Finish()};
}

// Holds port 30000 the way another program would.
class PortTaken {
 public:
  PortTaken() : fd_(support::BoundUdp("0.0.0.0", 30000)) {}
  ~PortTaken() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_;
};

const char kPortTaken[] = "bind 0.0.0.0:30000: address already in use";

// Only loopback, which never qualifies.
TEST(DiscoverWithoutInterfacesTest, OpensTheSocketButStartsNoWorker) {
  auto network = Verbose();
  Outcome run = Discover(*network);
  EXPECT_FALSE(run.err) << run.err.Message();
  EXPECT_EQ(run.logged, Debug("Broadcast addresses: []"));
  EXPECT_TRUE(network->Devices.empty());

  PortTaken taken;
  EXPECT_EQ(Discover(*network).err.Message(), kPortTaken);
}

TEST(DiscoverWithoutInterfacesTest, WithAFixedAddressIgnoresATakenPort) {
  PortTaken taken;
  auto [network, err] = NewNetwork({DebugOption(true), AddressOption("192.168.1.20")});
  Outcome run = Discover(*network);
  EXPECT_FALSE(run.err);
  EXPECT_EQ(run.logged, "");
  EXPECT_EQ(Units(*network), std::vector<std::string>{"192.168.1.20"});
}

TEST(DiscoverWithoutInterfacesTest, ANamedInterfaceWithoutAddressesOpensNoSocket) {
  PortTaken taken;
  auto network = Verbose();
  network->Interface = "lo";
  Outcome run = Discover(*network);
  EXPECT_EQ(run.err.Message(), "no interface or no addresses: lo");
  EXPECT_EQ(run.logged, "");
}

class DiscoverTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(HasFatalFailure()); }

  support::PeerLink lan{"nv0", "10.213.9.1/24", {"10.213.9.11/24", "10.213.8.5/24"}};
};

TEST_F(DiscoverTest, FindsTheUnitThatAnswersOnARunningInterface) {
  auto network = Verbose();
  UdpAnswerer unit(lan, {"ret=OK,type=aircon"}, {"10.213.9.11"});
  Outcome run = Discover(*network);
  EXPECT_FALSE(run.err) << run.err.Message();
  EXPECT_EQ(run.logged, Debug("Broadcast addresses: [10.213.9.255]") +
                            Debug("Start polling to: 10.213.9.255") +
                            Debug("18 bytes from 10.213.9.11:30050: ret=OK,type=aircon"));
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.11"});
}

TEST_F(DiscoverTest, KeepsTheUnitsOfAnEarlierRun) {
  auto network = Verbose();
  {
    UdpAnswerer unit(lan, {"first run"}, {"10.213.9.11"});
    ASSERT_FALSE(Await(network->Discover()));
  }
  Outcome second = Discover(*network);
  EXPECT_FALSE(second.err);
  EXPECT_EQ(second.logged,
            Debug("Broadcast addresses: [10.213.9.255]") + Debug("Start polling to: 10.213.9.255"));
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.11"});
}

TEST_F(DiscoverTest, AUnitAnsweringTwoWorkersIsAddedOnce) {
  // Two addresses in one subnet: the same broadcast address twice, two workers.
  support::Shell("ip addr add 10.213.9.2/24 dev nv0");
  auto [network, err] = NewNetwork();
  network->PollInterval = kAnswerWait;
  UdpAnswerer unit(lan, {"answer"}, {"10.213.9.11"});
  Outcome run = Discover(*network);
  EXPECT_FALSE(run.err);
  EXPECT_EQ(run.logged, "");
  EXPECT_EQ(unit.Requests().size(), 2u);
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.11"});
}

TEST_F(DiscoverTest, ATakenPortIsAnError) {
  PortTaken taken;
  auto network = Verbose();
  network->Devices.try_emplace("10.213.9.7", "10.213.9.7");
  UdpAnswerer unit(lan, {"answer"});
  Outcome run = Discover(*network);
  EXPECT_EQ(run.err.Message(), kPortTaken);
  EXPECT_EQ(run.logged, Debug("Broadcast addresses: [10.213.9.255]"));
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.7"});
  EXPECT_TRUE(unit.Requests().empty());
}

// Only a host of the polled subnet that is not this host is a unit: not a
// host of another subnet on the same link, not this host's own address on
// the polled interface or on any other, not loopback.
TEST_F(DiscoverTest, TakesOnlyOtherHostsOfThePolledSubnet) {
  support::Shell("ip addr add 10.213.9.50/32 dev lo");
  auto network = Verbose();
  UdpAnswerer units(lan, {"unit"});
  UdpAnswerer self({"self"});
  std::vector<int> local = {support::BoundUdp("10.213.9.50", 30051),
                            support::BoundUdp("127.0.0.1", 30051)};
  std::thread localSenders([&] {
    // Once the broadcast has been answered, the workers are reading.
    for (int i = 0; i < 500 && self.Requests().empty(); ++i) std::this_thread::sleep_for(1ms);
    sockaddr_in to = support::SocketAddress("10.213.9.1", 30000);
    for (int fd : local) sendto(fd, "local", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  });
  Outcome run = Discover(*network);
  localSenders.join();
  for (int fd : local) close(fd);

  EXPECT_FALSE(run.err);
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.11"});
  auto skipped = [](const std::string& sender) {
    return Debug(sender + ": Not a unit address, skipping.");
  };
  EXPECT_EQ(
      SortedLines(run.logged),
      SortedLines(Debug("Broadcast addresses: [10.213.9.255]") +
                  Debug("Start polling to: 10.213.9.255") +
                  Debug("4 bytes from 10.213.9.11:30050: unit") +
                  Debug("4 bytes from 10.213.8.5:30050: unit") + skipped("10.213.8.5:30050") +
                  Debug("4 bytes from 10.213.9.1:30050: self") + skipped("10.213.9.1:30050") +
                  Debug("5 bytes from 10.213.9.50:30051: local") + skipped("10.213.9.50:30051") +
                  Debug("5 bytes from 127.0.0.1:30051: local") + skipped("127.0.0.1:30051")));
}

// A unit that answers every 0.2 s would keep every poll going for as long
// as it answers: discovery still ends at its time limit, long before the
// unit stops.
TEST_F(DiscoverTest, EndsAtTheTimeLimitWhileAnswersKeepComing) {
  auto [network, err] = NewNetwork();
  network->DiscoveryTimeLimit = 1s;
  constexpr int kAnswers = 100;  // 20 s of answers
  std::atomic<int> sent{0};
  std::atomic<bool> stop{false};
  int unit = -1;
  lan.Run([&] { unit = support::BoundUdp("10.213.9.11", 0); });
  std::thread answering([&] {
    sockaddr_in to = support::SocketAddress("10.213.9.1", 30000);
    for (int i = 0; i < kAnswers && !stop; ++i) {
      sendto(unit, "answer", 6, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      ++sent;
      std::this_thread::sleep_for(200ms);
    }
  });
  Error discovered = Await(network->Discover());
  int sentBeforeTheEnd = sent;
  stop = true;
  answering.join();
  close(unit);

  EXPECT_FALSE(discovered);
  EXPECT_LT(sentBeforeTheEnd, kAnswers) << "discovery lasted as long as the answers";
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.11"});
}

// Several workers share one socket while datagrams keep arriving from many
// hosts; every sender ends up in the table once. Meant for the sanitizers.
TEST(DiscoverStreamTest, ASteadyStreamReachesEveryWorker) {
  constexpr int kSenders = 40;
  std::vector<std::string> peers;
  for (int i = 0; i < kSenders; ++i) peers.push_back("10.213.9." + std::to_string(100 + i) + "/24");
  support::PeerLink lan("nv0", "10.213.9.1/24", peers);
  for (int i = 2; i <= 4; ++i)
    support::Shell("ip addr add 10.213.9." + std::to_string(i) + "/24 dev nv0");
  ASSERT_FALSE(HasFatalFailure());
  std::vector<int> senders;
  lan.Run([&] {
    for (const auto& host : lan.Hosts()) senders.push_back(support::BoundUdp(host, 0));
  });
  auto [network, err] = NewNetwork();
  network->PollInterval = kAnswerWait;

  std::atomic<bool> stop{false};
  std::thread stream([&] {
    sockaddr_in to = support::SocketAddress("10.213.9.1", 30000);
    // Several rounds, so that those sent before the socket opened are sent again.
    for (int round = 0; round < 5 && !stop; ++round) {
      for (int fd : senders) {
        sendto(fd, "hello", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        std::this_thread::sleep_for(5ms);
      }
    }
  });
  Error discovered = Await(network->Discover());
  stop = true;
  stream.join();
  for (int fd : senders) close(fd);

  EXPECT_FALSE(discovered);
  std::vector<std::string> expected = lan.Hosts();
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Units(*network), expected);
}

}  // namespace
}  // namespace daikin

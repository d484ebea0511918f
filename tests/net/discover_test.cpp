#include <net/if.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/net.hpp"
#include "tests/net/console_capture.hpp"
#include "tests/net/namespace_network.hpp"

namespace daikin {
namespace {

using namespace std::chrono_literals;
using testing::CapturedStdout;
using testing::Debug;
using testing::UdpAnswerer;

std::unique_ptr<DaikinNetwork> Verbose() {
  auto [network, err] = NewNetwork({DebugOption(true)});
  EXPECT_FALSE(err);
  network->PollInterval = 200ms;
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

struct Outcome {
  Error err;
  std::string logged;
};

Outcome Discover(DaikinNetwork& network) {
  CapturedStdout out;
  Error err = network.Discover();
  return {err, out.Finish()};
}

// Holds port 30000 the way another program would.
class PortTaken {
 public:
  PortTaken() : fd_(testing::BoundSocket("0.0.0.0", 30000)) {}
  ~PortTaken() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_;
};

const char kPortTaken[] = "bind 0.0.0.0:30000: Address already in use";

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

  testing::TestLink link{"nv0", "nv1", {"10.213.9.1/24"}};
};

TEST_F(DiscoverTest, FindsTheUnitThatAnswersOnARunningInterface) {
  auto network = Verbose();
  UdpAnswerer unit({"ret=OK,type=aircon"});
  Outcome run = Discover(*network);
  EXPECT_FALSE(run.err) << run.err.Message();
  EXPECT_EQ(run.logged, Debug("Broadcast addresses: [10.213.9.255]") +
                            Debug("Start polling to: 10.213.9.255") +
                            Debug("18 bytes from 10.213.9.1:30050: ret=OK,type=aircon"));
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.1"});
}

TEST_F(DiscoverTest, KeepsTheUnitsOfAnEarlierRun) {
  auto network = Verbose();
  {
    UdpAnswerer unit({"first run"});
    ASSERT_FALSE(network->Discover());
  }
  Outcome second = Discover(*network);
  EXPECT_FALSE(second.err);
  EXPECT_EQ(second.logged,
            Debug("Broadcast addresses: [10.213.9.255]") + Debug("Start polling to: 10.213.9.255"));
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.1"});
}

TEST_F(DiscoverTest, AUnitAnsweringTwoWorkersIsAddedOnce) {
  // Two addresses in one subnet: the same broadcast address twice, two workers.
  testing::Shell("ip addr add 10.213.9.2/24 dev nv0");
  auto [network, err] = NewNetwork();
  network->PollInterval = 200ms;
  UdpAnswerer unit({"answer"});
  Outcome run = Discover(*network);
  EXPECT_FALSE(run.err);
  EXPECT_EQ(run.logged, "");
  EXPECT_EQ(unit.Requests().size(), 2u);
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.1"});
}

TEST_F(DiscoverTest, ATakenPortIsAnError) {
  PortTaken taken;
  auto network = Verbose();
  network->Devices.try_emplace("10.213.9.7", "10.213.9.7");
  UdpAnswerer unit({"answer"});
  Outcome run = Discover(*network);
  EXPECT_EQ(run.err.Message(), kPortTaken);
  EXPECT_EQ(run.logged, Debug("Broadcast addresses: [10.213.9.255]"));
  EXPECT_EQ(Units(*network), std::vector<std::string>{"10.213.9.7"});
  EXPECT_TRUE(unit.Requests().empty());
}

// Several workers share one socket while datagrams keep arriving from many
// hosts; every sender ends up in the table once. Meant for the sanitizers.
TEST_F(DiscoverTest, ASteadyStreamReachesEveryWorker) {
  for (int i = 2; i <= 4; ++i)
    testing::Shell("ip addr add 10.213.9." + std::to_string(i) + "/24 dev nv0");
  constexpr int kSenders = 40;
  std::vector<int> senders;
  for (int i = 0; i < kSenders; ++i) {
    senders.push_back(testing::BoundSocket("127.0.0." + std::to_string(10 + i), 0));
  }
  auto [network, err] = NewNetwork();
  network->PollInterval = 300ms;

  std::atomic<bool> stop{false};
  std::thread stream([&] {
    sockaddr_in to = testing::SocketAddress("127.0.0.1", 30000);
    // Several rounds, so that those sent before the socket opened are sent again.
    for (int round = 0; round < 5 && !stop; ++round) {
      for (int fd : senders) {
        sendto(fd, "hello", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        std::this_thread::sleep_for(5ms);
      }
    }
  });
  Error discovered = network->Discover();
  stop = true;
  stream.join();
  for (int fd : senders) close(fd);

  EXPECT_FALSE(discovered);
  std::vector<std::string> expected;
  for (int i = 0; i < kSenders; ++i) expected.push_back("127.0.0." + std::to_string(10 + i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Units(*network), expected);
}

}  // namespace
}  // namespace daikin

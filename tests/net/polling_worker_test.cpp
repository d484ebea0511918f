#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "api/discovery_socket.hpp"
#include "api/net.hpp"
#include "api/polling_worker.hpp"
#include "tests/net/console_capture.hpp"
#include "tests/net/namespace_network.hpp"

namespace daikin {
namespace {

using namespace std::chrono_literals;
using detail::DiscoverySocket;
using testing::CapturedStdout;
using testing::Debug;
using testing::Err;
using testing::UdpAnswerer;

const std::string kRequest(detail::kDiscoveryRequest);

// The unit side of the test network: 10.213.9.1 on a running interface,
// whose broadcast address 10.213.9.255 reaches the answerer in this
// namespace.
class PollingWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(HasFatalFailure());
    auto [n, err] = NewNetwork({DebugOption(true)});
    network = std::move(n);
    network->PollInterval = 200ms;
    ASSERT_FALSE(socket.Open(0));
  }

  // Runs one worker to its end and gives what it logged. The limit only
  // guards against a hang.
  std::string RunWorker(const std::string& broadcast) {
    std::promise<void> done;
    auto signalled = done.get_future();
    CapturedStdout out;
    std::thread worker(detail::pollingWorker, std::ref(*network), std::ref(socket), broadcast,
                       std::ref(done));
    bool finished = signalled.wait_for(30s) == std::future_status::ready;
    worker.join();
    std::string logged = out.Finish();
    EXPECT_TRUE(finished) << "no done signal";
    return logged;
  }

  std::vector<std::string> Units() {
    std::vector<std::string> keys;
    for (const auto& [key, unit] : network->Devices) {
      EXPECT_EQ(unit.Address, key);
      keys.push_back(key);
    }
    return keys;
  }

  testing::TestLink link{"nv0", "nv1", {"10.213.9.1/24"}};
  std::unique_ptr<DaikinNetwork> network;
  DiscoverySocket socket;
};

TEST_F(PollingWorkerTest, TakesAnswersOfAnySizeUpTo2048Bytes) {
  for (size_t size : {0u, 37u, 3000u}) {
    SCOPED_TRACE(size);
    std::string answer;
    for (size_t i = 0; i < size; ++i) answer += static_cast<char>('a' + i % 26);
    network->Devices.clear();
    UdpAnswerer unit({answer});
    std::string logged = RunWorker("10.213.9.255");

    size_t taken = std::min<size_t>(size, 2048);
    EXPECT_EQ(logged, Debug("Start polling to: 10.213.9.255") +
                          Debug(std::to_string(taken) +
                                " bytes from 10.213.9.1:30050: " + answer.substr(0, taken)));
    EXPECT_EQ(Units(), std::vector<std::string>{"10.213.9.1"});
    EXPECT_EQ(unit.Requests(), std::vector<std::string>{kRequest});
  }
}

TEST_F(PollingWorkerTest, AddsAUnitOnceHoweverOftenItAnswers) {
  network->PollCount = 3;
  network->Devices.try_emplace("10.213.9.7", "10.213.9.7");
  UdpAnswerer unit({"first", "second"});
  std::string logged = RunWorker("10.213.9.255");

  EXPECT_EQ(unit.Requests(), std::vector<std::string>(3, kRequest));
  std::string answers = Debug("5 bytes from 10.213.9.1:30050: first") +
                        Debug("6 bytes from 10.213.9.1:30050: second");
  EXPECT_EQ(logged, Debug("Start polling to: 10.213.9.255") + answers + answers + answers);
  auto units = Units();
  std::sort(units.begin(), units.end());
  EXPECT_EQ(units, (std::vector<std::string>{"10.213.9.1", "10.213.9.7"}));
}

TEST_F(PollingWorkerTest, AFailedSendEndsOnlyItsPoll) {
  // Nothing routes to 10.99.0.0/24 in this namespace.
  network->PollCount = 2;
  UdpAnswerer unit({"answer"});
  std::string logged = RunWorker("10.99.0.255");
  std::string failed = Err("write: err: sendto 10.99.0.255:30050: Network is unreachable");
  EXPECT_EQ(logged, Debug("Start polling to: 10.99.0.255") + failed + failed);
  EXPECT_TRUE(Units().empty());
  EXPECT_TRUE(unit.Requests().empty());
}

TEST_F(PollingWorkerTest, AFailedReadIsReportedAndThePollGoesOn) {
  // Asked to report errors, the socket fails the read after the request
  // meets a closed port.
  int on = 1;
  ASSERT_EQ(setsockopt(socket.fd(), IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
  network->PollCount = 2;
  std::string logged = RunWorker("127.0.0.1");
  std::string refused = Err("read err: recvfrom: Connection refused");
  EXPECT_EQ(logged, Debug("Start polling to: 127.0.0.1") + refused + refused);
}

TEST_F(PollingWorkerTest, AReadThatKeepsFailingEndsThePoll) {
  int on = 1;
  ASSERT_EQ(setsockopt(socket.fd(), IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
  network->PollInterval = 10s;  // never the reason the poll ends
  UdpAnswerer sink({});
  std::promise<void> done;
  auto signalled = done.get_future();
  CapturedStdout out;
  std::thread worker(detail::pollingWorker, std::ref(*network), std::ref(socket), "127.0.0.1",
                     std::ref(done));
  for (int i = 0; i < 500 && sink.Requests().empty(); ++i) std::this_thread::sleep_for(10ms);

  // Every datagram to a closed port comes back as an error on the reader.
  sockaddr_in closed = testing::SocketAddress("127.0.0.1", 9);
  bool finished = false;
  for (int i = 0; i < 300 && !finished; ++i) {
    sendto(socket.fd(), "x", 1, 0, reinterpret_cast<sockaddr*>(&closed), sizeof closed);
    finished = signalled.wait_for(10ms) == std::future_status::ready;
  }
  worker.join();
  std::string logged = out.Finish();
  ASSERT_TRUE(finished) << "no done signal";
  std::string expected = Debug("Start polling to: 127.0.0.1");
  for (int i = 0; i < detail::kReadFailuresEndingAPoll; ++i) {
    expected += Err("read err: recvfrom: Connection refused");
  }
  EXPECT_EQ(logged, expected);
}

TEST_F(PollingWorkerTest, QuietWithoutVerboseAndNeverWaitsForEverWithoutInterval) {
  auto [quiet, err] = NewNetwork();
  network = std::move(quiet);
  network->PollInterval = 0ns;  // a socket time-out of zero would wait for ever
  UdpAnswerer unit({"answer"});
  EXPECT_EQ(RunWorker("10.213.9.255"), "");
  EXPECT_EQ(unit.Requests().size(), 1u);
}

}  // namespace
}  // namespace daikin

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "api/discovery/discovery_socket.hpp"
#include "api/discovery/net.hpp"
#include "api/discovery/polling_worker.hpp"
#include "pkg/loop/task_group.hpp"
#include "tests/net/console_capture.hpp"
#include "tests/support/await.hpp"
#include "tests/support/count.hpp"
#include "tests/support/peer_link.hpp"
#include "tests/support/udp.hpp"

namespace daikin {
namespace {

using namespace std::chrono_literals;
using detail::DiscoverySocket;
using support::Await;
using support::Count;
using support::UdpAnswerer;
using testing::CapturedStdout;
using testing::Debug;
using testing::Err;
using testing::Warn;

const std::string kRequest(detail::kDiscoveryRequest);
const Ipv4Address kBroadcast{10, 213, 9, 255};
const Ipv4Address kLoopback{127, 0, 0, 1};

// What standard output, captured into a file, holds so far.
std::string LoggedSoFar() {
  std::ifstream file("/proc/self/fd/1");
  return {std::istreambuf_iterator<char>(file), {}};
}

std::uint16_t PortOf(int fd) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
  return ntohs(local.sin_port);
}

// Waits until the answerer has seen the worker's request, after which a
// failure meant for a read can no longer fail the send instead.
bool AwaitRequest(UdpAnswerer& sink) {
  for (int i = 0; i < 5000; ++i) {
    if (!sink.Requests().empty()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Waits until the worker has logged part `times` times; false at the limit.
bool AwaitLogged(const std::string& part, size_t times) {
  for (int i = 0; i < 5000; ++i) {
    if (Count(LoggedSoFar(), part) >= times) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The test's host is 10.213.9.1 on a running interface; the units are
// hosts of the peer namespace on the same link, which the broadcast to
// 10.213.9.255 reaches.
class PollingWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(socket.Open(0, detail::kDiscoveryReceiveBuffer, detail::kDiscoverySendBuffer));
  }

  // Runs one worker to its end and gives what it logged.
  std::string RunWorker(const Ipv4Address& broadcast) {
    CapturedStdout out;
    Await(detail::pollingWorker(poller, broadcast));
    return out.Finish();
  }

  std::vector<std::string> Units() {
    std::vector<std::string> keys;
    for (const auto& [key, unit] : devices) {
      EXPECT_EQ(unit.Address, key);
      keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  // Makes the socket fail its next read: asked to report errors, it does so
  // when a datagram of its own meets a closed port.
  void ReportErrors() {
    int on = 1;
    ASSERT_EQ(setsockopt(socket.fd(), IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
  }
  void FailNextRead() {
    sockaddr_in closed = support::SocketAddress("127.0.0.1", 9);
    sendto(socket.fd(), "x", 1, 0, reinterpret_cast<sockaddr*>(&closed), sizeof closed);
  }

  support::PeerLink lan{
      "nv0", "10.213.9.1/24", {"10.213.9.11/24", "10.213.9.12/24", "10.213.9.13/24"}};
  DiscoverySocket socket{support::TestLoop().get_executor()};
  detail::SenderFilter senders{{{{10, 213, 9, 0}, {255, 255, 255, 0}}}, {{10, 213, 9, 1}}};
  std::unordered_map<std::string, Daikin> devices;
  detail::Poller poller{
      .socket = socket,
      .senders = senders,
      .devices = devices,
      .maxUnits = kMaxUnits,
      // Answerers run on threads of their own, which a loaded machine may
      // leave waiting for a good part of a second.
      .interval = 1s,
      .count = 1,
      .deadline = std::chrono::steady_clock::now() + 60s,  // only against a hang
      .verbose = true,
      .found = {},
  };
};

// Every unit answers the one broadcast at once, so their answers queue up
// before the worker reads them: the socket holds a full table of them.
TEST_F(PollingWorkerTest, TheSocketHoldsAFullTableOfAnswersSentAtOnce) {
  const std::string answer = "ret=OK,type=aircon,reg=eu,dst=1,ver=1_2_54,rev=1A2B3C," +
                             std::string(240, 'x');  // about the size units send
  int unit = support::BoundUdp("127.0.0.1", 0);
  sockaddr_in to = support::SocketAddress("127.0.0.1", PortOf(socket.fd()));
  for (std::size_t i = 0; i < kMaxUnits; ++i) {
    sendto(unit, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  close(unit);
  std::size_t received = 0;
  char buffer[detail::kAnswerSize];
  while (Await(socket.Receive(buffer, 100ms)).outcome == DiscoverySocket::Received::kDatagram) {
    ++received;
  }
  EXPECT_EQ(received, kMaxUnits);
}

// Reads that wait a moment at a time while datagrams keep coming, as a
// sweep's do between its sends, beside a read that waits long, as a
// broadcast's does: a read that takes its datagram just as its timer fires
// still hands that datagram over.
TEST_F(PollingWorkerTest, AReadThatTimesOutAsItsDatagramComesLosesNone) {
  constexpr int kDatagrams = 5000;
  int unit = support::BoundUdp("127.0.0.1", 0);
  sockaddr_in to = support::SocketAddress("127.0.0.1", PortOf(socket.fd()));
  std::thread sender([&] {
    for (int i = 0; i < kDatagrams; ++i) {
      sendto(unit, "answer", 6, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(20us);
    }
  });
  int received = 0;
  auto reader = [&](std::chrono::nanoseconds wait) -> boost::asio::awaitable<void> {
    char buffer[detail::kAnswerSize];
    // Until all came, or none for a second after the sender ended.
    auto last = std::chrono::steady_clock::now();
    while (received < kDatagrams && std::chrono::steady_clock::now() - last < 1s) {
      auto r = co_await socket.Receive(buffer, wait);
      if (r.outcome == DiscoverySocket::Received::kFailed) break;
      if (r.outcome == DiscoverySocket::Received::kDatagram) {
        ++received;
        last = std::chrono::steady_clock::now();
      }
    }
  };
  auto both = [&]() -> boost::asio::awaitable<void> {
    loop::TaskGroup readers(co_await boost::asio::this_coro::executor);
    readers.Spawn(reader(100ms));
    readers.Spawn(reader(100us));
    co_await readers.Wait();
  };
  Await(both());
  sender.join();
  close(unit);
  EXPECT_EQ(received, kDatagrams);
}

TEST_F(PollingWorkerTest, TakesAnswersOfAnySizeUpTo2048Bytes) {
  for (size_t size : {0u, 37u, 3000u}) {
    SCOPED_TRACE(size);
    std::string answer;
    for (size_t i = 0; i < size; ++i) answer += static_cast<char>('a' + i % 26);
    devices.clear();
    UdpAnswerer unit(lan, {answer}, {"10.213.9.11"});
    std::string logged = RunWorker(kBroadcast);

    size_t taken = std::min<size_t>(size, 2048);
    EXPECT_EQ(logged, Debug("Start polling to: 10.213.9.255") +
                          Debug(std::to_string(taken) +
                                " bytes from 10.213.9.11:30050: " + answer.substr(0, taken)));
    EXPECT_EQ(Units(), std::vector<std::string>{"10.213.9.11"});
    EXPECT_EQ(unit.Requests(), std::vector<std::string>{kRequest});
  }
}

// Each unit is also handed over once, as the handle that stays in the table.
TEST_F(PollingWorkerTest, AddsAUnitOnceHoweverOftenItAnswers) {
  poller.count = 3;
  devices.try_emplace("10.213.9.7", "10.213.9.7");
  std::vector<const Daikin*> found;
  poller.found = [&](Daikin& unit, const DiscoveryAnswer&) { found.push_back(&unit); };
  UdpAnswerer unit(lan, {"first", "second"}, {"10.213.9.11"});
  std::string logged = RunWorker(kBroadcast);
  EXPECT_EQ(found, std::vector<const Daikin*>{&devices.at("10.213.9.11")});

  EXPECT_EQ(unit.Requests(), std::vector<std::string>(3, kRequest));
  std::string answers = Debug("5 bytes from 10.213.9.11:30050: first") +
                        Debug("6 bytes from 10.213.9.11:30050: second");
  EXPECT_EQ(logged, Debug("Start polling to: 10.213.9.255") + answers + answers + answers);
  EXPECT_EQ(Units(), (std::vector<std::string>{"10.213.9.11", "10.213.9.7"}));
}

TEST_F(PollingWorkerTest, AFailedSendEndsOnlyItsPoll) {
  // Nothing routes to 10.99.0.0/24 in this namespace.
  poller.count = 2;
  UdpAnswerer unit(lan, {"answer"});
  std::string logged = RunWorker({10, 99, 0, 255});
  std::string failed = Err("write: err: sendto 10.99.0.255:30050: network is unreachable");
  EXPECT_EQ(logged, Debug("Start polling to: 10.99.0.255") + failed + failed);
  EXPECT_TRUE(Units().empty());
  EXPECT_TRUE(unit.Requests().empty());
}

TEST_F(PollingWorkerTest, AFailedReadIsReportedAndThePollGoesOn) {
  ReportErrors();
  poller.count = 2;
  std::string logged = RunWorker(kLoopback);
  std::string refused = Err("read err: recvfrom: connection refused");
  EXPECT_EQ(logged, Debug("Start polling to: 127.0.0.1") + refused + refused);
}

TEST_F(PollingWorkerTest, AReadThatKeepsFailingEndsThePoll) {
  ReportErrors();
  poller.interval = 10s;  // never the reason the poll ends
  UdpAnswerer sink({});
  CapturedStdout out;
  std::thread worker([&] { Await(detail::pollingWorker(poller, kLoopback)); });
  EXPECT_TRUE(AwaitRequest(sink));
  for (int i = 1; i <= detail::kReadFailuresEndingAPoll; ++i) {
    FailNextRead();
    EXPECT_TRUE(AwaitLogged("read err", size_t(i)));
  }
  worker.join();
  std::string expected = Debug("Start polling to: 127.0.0.1");
  for (int i = 0; i < detail::kReadFailuresEndingAPoll; ++i) {
    expected += Err("read err: recvfrom: connection refused");
  }
  EXPECT_EQ(out.Finish(), expected);
}

// More failed reads in all than end a poll, but never as many in a row:
// every answer starts the count again, and the poll reads on.
TEST_F(PollingWorkerTest, AnAnswerBetweenFailedReadsKeepsThePollGoing) {
  ReportErrors();
  UdpAnswerer sink(lan, {});
  int unit = -1;
  lan.Run([&] { unit = support::BoundUdp("10.213.9.11", 0); });
  ASSERT_GE(unit, 0);
  sockaddr_in host = support::SocketAddress("10.213.9.1", PortOf(socket.fd()));
  std::string answer =
      Debug("6 bytes from 10.213.9.11:" + std::to_string(PortOf(unit)) + ": answer");

  CapturedStdout out;
  std::thread worker([&] { Await(detail::pollingWorker(poller, kBroadcast)); });
  constexpr int kRounds = detail::kReadFailuresEndingAPoll + 2;
  bool followed = AwaitRequest(sink);
  for (int i = 1; i <= kRounds && followed; ++i) {
    FailNextRead();
    followed = AwaitLogged("read err", size_t(i));
    sendto(unit, "answer", 6, 0, reinterpret_cast<sockaddr*>(&host), sizeof host);
    followed = followed && AwaitLogged("bytes from", size_t(i));
  }
  worker.join();
  close(unit);
  std::string logged = out.Finish();

  EXPECT_TRUE(followed) << logged;
  std::string expected = Debug("Start polling to: 10.213.9.255");
  for (int i = 0; i < kRounds; ++i) {
    expected += Err("read err: recvfrom: connection refused") + answer;
  }
  EXPECT_EQ(logged, expected);
  EXPECT_EQ(Units(), std::vector<std::string>{"10.213.9.11"});
}

// A full table takes no more units, whichever answer first; the warning
// comes once, however many more answer in however many polls.
TEST_F(PollingWorkerTest, TakesNoMoreUnitsThanTheBound) {
  poller.maxUnits = 2;
  poller.count = 2;
  poller.verbose = false;
  UdpAnswerer units(lan, {"answer"});
  EXPECT_EQ(RunWorker(kBroadcast), Warn("More than 2 units answer, skipping the rest."));
  EXPECT_EQ(Units().size(), 2u);
  EXPECT_EQ(units.Requests().size(), 2u);
}

TEST_F(PollingWorkerTest, QuietWithoutVerboseAndNeverWaitsForEverWithoutInterval) {
  poller.verbose = false;
  poller.interval = 0ns;  // a socket time-out of zero would wait for ever
  UdpAnswerer unit(lan, {"answer"});
  EXPECT_EQ(RunWorker(kBroadcast), "");
  // The request went out before the poll ended; the answerer reads it on
  // its own thread.
  EXPECT_TRUE(AwaitRequest(unit));
  EXPECT_EQ(unit.Requests().size(), 1u);
}

}  // namespace
}  // namespace daikin

#include "api/discovery/polling_worker.hpp"

#include <algorithm>
#include <array>

#include "api/discovery/broadcast_addresses.hpp"
#include "pkg/logger/logger.hpp"

namespace daikin::detail {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

void addUnit(Poller& poller, const std::string& address, std::string_view bytes) {
  if (poller.devices.contains(address)) return;
  if (poller.devices.size() >= poller.maxUnits) {
    if (!poller.full)
      logger::Warnf("More than {} units answer, skipping the rest.", poller.maxUnits);
    poller.full = true;
    return;
  }
  // Read once, for the first answer of each unit only.
  DiscoveryAnswer answer = ReadDiscoveryAnswer(bytes);
  UnitClues clues{.Secure = answer.Secure, .Mac = answer.Mac};
  // A handle in the table stays where it is while others are added.
  Daikin& added = poller.devices.try_emplace(address, address, std::move(clues)).first->second;
  if (poller.found) poller.found(added, answer);
}

void take(Poller& poller, const DiscoverySocket::Received& received, std::string_view bytes) {
  std::string sender = dottedText(received.sender);
  if (poller.verbose) {
    logger::Debugf("{} bytes from {}:{}: {}\n", received.size, sender, received.senderPort, bytes);
  }
  if (!poller.senders.Admits(received.sender)) {
    if (poller.verbose) {
      logger::Debugf("{}:{}: Not a unit address, skipping.", sender, received.senderPort);
    }
    return;
  }
  addUnit(poller, sender, bytes);
}

// One request, then answers until a read runs into its deadline.
asio::awaitable<void> poll(Poller& poller, const Ipv4Address& broadcast) {
  if (Error err = co_await poller.socket.SendTo(broadcast, kUnitDiscoveryPort, kDiscoveryRequest,
                                                poller.deadline)) {
    logger::Errorf("write: err: {}\n", err);
    co_return;
  }
  co_await listen(poller, poller.interval, poller.deadline);
}

}  // namespace

asio::awaitable<bool> listen(Poller& poller, std::chrono::nanoseconds idle,
                             Clock::time_point until) {
  std::array<char, kAnswerSize> buffer;
  int failuresInARow = 0;
  until = std::min(until, poller.deadline);
  while (failuresInARow < kReadFailuresEndingAPoll) {
    auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) break;
    // A fresh deadline for every read: listening ends only when a whole
    // idle time passes without an answer, or its time is up.
    auto wait = std::min<std::chrono::nanoseconds>(idle, left);
    auto received = co_await poller.socket.Receive(buffer, wait);
    if (received.outcome == DiscoverySocket::Received::kDeadline) break;
    if (received.outcome == DiscoverySocket::Received::kFailed) {
      logger::Errorf("read err: {}\n", received.err);
      ++failuresInARow;
      continue;
    }
    failuresInARow = 0;
    take(poller, received, std::string_view(buffer.data(), received.size));
  }
  co_return failuresInARow < kReadFailuresEndingAPoll;
}

asio::awaitable<void> pollingWorker(Poller& poller, Ipv4Address broadcast) {
  try {
    if (poller.verbose) logger::Debugf("Start polling to: {}", dottedText(broadcast));
    for (std::int64_t i = 0; i < poller.count && Clock::now() < poller.deadline; ++i) {
      co_await poll(poller, broadcast);
    }
  } catch (...) {
    // Only allocation can fail here, and nothing may leave a worker.
  }
}

}  // namespace daikin::detail

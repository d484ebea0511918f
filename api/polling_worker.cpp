#include "api/polling_worker.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "pkg/logger/logger.hpp"

namespace daikin::detail {
namespace {

struct Poller {
  DiscoverySocket& socket;
  std::chrono::nanoseconds interval;
  bool verbose;
  std::unordered_map<std::string, Daikin>& devices;
  std::mutex& tableLock;

  void addUnit(const std::string& address) {
    std::lock_guard guard(tableLock);
    devices.try_emplace(address, address);
  }

  // One request, then answers until a read runs into its deadline.
  void poll(const std::string& broadcast) {
    if (Error err = socket.SendTo(broadcast, kUnitDiscoveryPort, kDiscoveryRequest)) {
      logger::Errorf("write: err: {}\n", err);
      return;
    }
    std::array<char, kAnswerSize> buffer;
    int failuresInARow = 0;
    while (failuresInARow < kReadFailuresEndingAPoll) {
      // A fresh deadline for every read: the poll ends only when a whole
      // interval passes without an answer.
      auto received = socket.Receive(buffer, interval);
      if (received.outcome == DiscoverySocket::Received::kDeadline) return;
      if (received.outcome == DiscoverySocket::Received::kFailed) {
        logger::Errorf("read err: {}\n", received.err);
        ++failuresInARow;
        continue;
      }
      failuresInARow = 0;
      if (verbose) {
        logger::Debugf("{} bytes from {}:{}: {}\n", received.size, received.sender,
                       received.senderPort, std::string_view(buffer.data(), received.size));
      }
      addUnit(received.sender);
    }
  }
};

}  // namespace

void pollingWorker(DaikinNetwork& network, DiscoverySocket& socket, const std::string& broadcast,
                   std::promise<void>& done) {
  try {
    if (network.verbose) logger::Debugf("Start polling to: {}", broadcast);
    Poller poller{socket, network.PollInterval, network.verbose, network.Devices,
                  network.tableLock};
    for (std::int64_t i = 0; i < network.PollCount; ++i) poller.poll(broadcast);
  } catch (...) {
    // Only allocation can fail here; Discover must still hear that this worker is done.
  }
  done.set_value();
}

}  // namespace daikin::detail

#include "api/discovery/net.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include "api/discovery/discovery_socket.hpp"
#include "api/discovery/polling_worker.hpp"

namespace daikin {

NetworkOption DebugOption(bool verbose) {
  return [verbose](DaikinNetwork& network) { network.verbose = verbose; };
}

NetworkOption AddressOption(std::string address) {
  return [address = std::move(address)](DaikinNetwork& network) {
    if (address.empty()) return;
    std::unordered_map<std::string, Daikin> fixed;
    fixed.try_emplace(address, address);
    network.Devices = std::move(fixed);
    network.PollCount = 0;
  };
}

std::pair<std::unique_ptr<DaikinNetwork>, Error> NewNetwork(std::vector<NetworkOption> options) {
  auto network = std::make_unique<DaikinNetwork>();
  for (const auto& option : options) option(*network);
  return {std::move(network), Error()};
}

namespace {

// The time limit after start, or the latest time there is for a limit too
// large to add.
std::chrono::steady_clock::time_point deadlineAfter(std::chrono::steady_clock::time_point start,
                                                    std::chrono::nanoseconds limit) {
  auto latest = std::chrono::steady_clock::time_point::max();
  if (limit > latest - start) return latest;
  return start + limit;
}

}  // namespace

Error DaikinNetwork::Discover() {
  auto start = std::chrono::steady_clock::now();
  if (PollCount < 1) return {};
  if (Error err = getBroadcastAddresses()) return err;
  detail::DiscoverySocket socket;
  if (Error err = socket.Open(detail::kDiscoveryPort)) return err;

  detail::SenderFilter senders(subnets, ownAddresses);
  detail::Poller poller{
      .socket = socket,
      .senders = senders,
      .devices = Devices,
      .tableLock = tableLock,
      .maxUnits = kMaxUnits,
      .interval = PollInterval,
      .count = PollCount,
      .deadline = deadlineAfter(start, DiscoveryTimeLimit),
      .verbose = verbose,
      .found = OnFound,
  };
  std::vector<std::thread> workers;
  workers.reserve(broadcasts.size());
  Error result;
  for (const auto& broadcast : broadcasts) {
    try {
      workers.emplace_back(detail::pollingWorker, std::ref(poller), broadcast);
    } catch (const std::system_error& e) {
      result = Error::New(std::string("start polling worker: ") + e.what());
      break;
    }
  }
  // A worker has used the socket and the table for the last time when its
  // thread ends; the socket closes after the last one.
  for (auto& worker : workers) worker.join();
  return result;
}

}  // namespace daikin

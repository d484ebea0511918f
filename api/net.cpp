/*
 * Builds a network object from options and runs its discovery, with one polling thread per
 * broadcast address, all sharing one socket. Discover blocks until every started thread has ended,
 * because they hold references to its locals and to the network.
 */
#include "api/net.hpp"

#include <future>
#include <system_error>
#include <thread>

#include "api/broadcast_addresses.hpp"
#include "api/discovery_socket.hpp"
#include "api/polling_worker.hpp"

namespace daikin {

NetworkOption DebugOption(bool verbose) {
  return [verbose](DaikinNetwork& network) { network.verbose = verbose; };
}

NetworkOption AddressOption(std::string address) {
  return [address = std::move(address)](DaikinNetwork& network) {
    // An empty address leaves the table and PollCount as they were.
    if (address.empty()) return;
    std::unordered_map<std::string, Daikin> fixed;
    fixed.try_emplace(address, address);
    network.Devices = std::move(fixed);
    // Below 1, so Discover returns before it opens a socket.
    network.PollCount = 0;
  };
}

std::pair<std::unique_ptr<DaikinNetwork>, Error> NewNetwork(std::vector<NetworkOption> options) {
  auto network = std::make_unique<DaikinNetwork>();
  for (const auto& option : options) option(*network);
  return {std::move(network), Error()};
}

Error DaikinNetwork::Discover() {
  if (PollCount < 1) return {};
  if (Error err = getBroadcastAddresses()) return err;
  detail::DiscoverySocket socket;
  if (Error err = socket.Open(detail::kDiscoveryPort)) return err;

  // Sized once, since workers keep references to its elements.
  std::vector<std::promise<void>> done(broadcasts.size());
  std::vector<std::thread> workers;
  workers.reserve(broadcasts.size());
  Error result;
  for (std::size_t i = 0; i < broadcasts.size(); ++i) {
    try {
      workers.emplace_back(detail::pollingWorker, std::ref(*this), std::ref(socket),
                           detail::dottedText(broadcasts[i]), std::ref(done[i]));
    } catch (const std::system_error& e) {
      result = Error::New(std::string("start polling worker: ") + e.what());
      break;
    }
  }
  // Counts workers, not broadcasts: if the second of three threads fails to start, only done[0]
  // will be signalled, and waiting on done[1] would never end.
  for (std::size_t i = 0; i < workers.size(); ++i) done[i].get_future().wait();
  // Each worker's last act was its done signal; the socket may close now.
  for (auto& worker : workers) worker.join();
  return result;
}

}  // namespace daikin

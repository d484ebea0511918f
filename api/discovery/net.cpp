#include "api/discovery/net.hpp"

#include <boost/asio/this_coro.hpp>

#include <chrono>

#include "api/discovery/discovery_socket.hpp"
#include "api/discovery/polling_worker.hpp"
#include "api/discovery/sweeping_worker.hpp"
#include "pkg/loop/task_group.hpp"

namespace daikin {

namespace asio = boost::asio;

NetworkOption DebugOption(bool verbose) {
  return [verbose](DaikinNetwork& network) { network.verbose = verbose; };
}

NetworkOption AddressOption(std::string address, UnitClues clues) {
  return [address = std::move(address), clues = std::move(clues)](DaikinNetwork& network) {
    if (address.empty()) return;
    std::unordered_map<std::string, Daikin> fixed;
    fixed.try_emplace(address, address, clues);
    network.Devices = std::move(fixed);
    network.PollCount = 0;
  };
}

NetworkOption SubnetOption(std::vector<SweepRange> ranges) {
  return [ranges = std::move(ranges)](DaikinNetwork& network) {
    network.Subnets.insert(network.Subnets.end(), ranges.begin(), ranges.end());
  };
}

std::pair<std::unique_ptr<DaikinNetwork>, Error> NewNetwork(std::vector<NetworkOption> options) {
  auto network = std::make_unique<DaikinNetwork>();
  for (const auto& option : options) option(*network);
  Error err = CheckSweepRanges(network->Subnets);
  return {std::move(network), std::move(err)};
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

Error DaikinNetwork::getBroadcastAddresses() {
  targets = {};
  auto [interfaces, err] = listInterfaces();
  if (err) return err;
  return detail::pollTargetsOf(interfaces, Interface, verbose, targets);
}

asio::awaitable<Error> DaikinNetwork::Discover() {
  auto start = std::chrono::steady_clock::now();
  if (PollCount < 1) co_return Error();
  if (Error err = CheckSweepRanges(Subnets)) co_return err;
  if (Error err = getBroadcastAddresses()) co_return err;
  auto executor = co_await asio::this_coro::executor;
  detail::DiscoverySocket socket(executor);
  if (Error err = socket.Open(detail::kDiscoveryPort, detail::kDiscoveryReceiveBuffer,
                              detail::kDiscoverySendBuffer)) {
    co_return err;
  }

  // A unit answers from its own address: a host of a broadcast's subnet, or
  // of a range swept.
  std::vector<detail::Subnet> admitted = targets.subnets;
  for (const SweepRange& range : Subnets) admitted.push_back(range.AsSubnet());
  detail::SenderFilter senders(std::move(admitted), targets.ownAddresses);
  detail::Poller poller{
      .socket = socket,
      .senders = senders,
      .devices = Devices,
      .maxUnits = kMaxUnits,
      .interval = PollInterval,
      .count = PollCount,
      .deadline = deadlineAfter(start, DiscoveryTimeLimit),
      .verbose = verbose,
      .found = OnFound,
  };
  // One worker per broadcast address and one for the sweep, side by side;
  // the socket closes after the last has used it.
  loop::TaskGroup workers(executor);
  for (const auto& broadcast : targets.broadcasts) {
    workers.Spawn(detail::pollingWorker(poller, broadcast));
  }
  if (!Subnets.empty()) workers.Spawn(detail::sweepingWorker(poller, Subnets));
  co_await workers.Wait();
  co_return Error();
}

}  // namespace daikin

#pragma once

// The network object: the units to work on, and their discovery.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/daikin.hpp"
#include "api/discovery/answer.hpp"
#include "api/discovery/broadcast_addresses.hpp"
#include "api/discovery/discovery_socket.hpp"
#include "api/discovery/interfaces.hpp"
#include "api/discovery/sender_filter.hpp"
#include "api/discovery/sweep_range.hpp"
#include "api/error.hpp"

namespace daikin {

// Bounds of one discovery, whatever the LAN sends: the most units the table
// takes (as many as the ranges may hold), and how long after it began
// discovery ends at the latest, even while answers keep coming.
inline constexpr std::size_t kMaxUnits = kMaxSweptAddresses;
inline constexpr std::chrono::seconds kDiscoveryTimeLimit{10};

class DaikinNetwork;

namespace detail {
struct NetworkInternals;

// Room in the discovery socket to queue an answer of every unit the table
// may hold: they may all answer one broadcast at once, and the default
// buffer holds about 160 short ones. The kernel doubles the figure for its
// bookkeeping, which leaves room for the longest answers. A process without
// CAP_NET_ADMIN gets no more than net.core.rmem_max, doubled: about 330
// short answers on a stock kernel. A sweep needs less: its answers come in
// as it paces its requests, and are read meanwhile.
inline constexpr std::size_t kDiscoveryReceiveBuffer = kMaxUnits * kAnswerSize;
// Room in it for a sweep's every request (the kernel charges about 1 KiB
// for each) while the kernel holds those to hosts of the link that do not
// answer its neighbour requests; else a sweep of the link's own addresses
// waits seconds for room. Without CAP_NET_ADMIN: net.core.wmem_max, doubled.
inline constexpr std::size_t kDiscoverySendBuffer = kMaxSweptAddresses * 1024;
}  // namespace detail

// Changes one setting of a network object; applied by NewNetwork in order.
using NetworkOption = std::function<void(DaikinNetwork&)>;

// The units to work on, and the settings of their discovery.
class DaikinNetwork {
 public:
  // The one interface discovery may use; empty: every qualifying interface.
  std::string Interface;
  // How long a poll waits for the next answer before it ends.
  std::chrono::nanoseconds PollInterval{std::chrono::seconds(1)};
  // How long after its start Discover returns at the latest.
  std::chrono::nanoseconds DiscoveryTimeLimit{kDiscoveryTimeLimit};
  // Polls per broadcast address, and sweeps of Subnets; below 1, Discover
  // does nothing.
  std::int64_t PollCount = 1;
  // Where to look beyond the broadcast too, by a unicast sweep: private
  // ranges, within kMaxSweptAddresses each and together; empty: none.
  std::vector<SweepRange> Subnets;
  // The unit table, keyed by address text; each handle's Address is its key.
  std::unordered_map<std::string, Daikin> Devices;
  // Called with each unit as discovery adds it to Devices, with what its
  // answer said (a unit whose answer has en_secure=1 is of the secure kind,
  // its handle made so), on the event loop and before Discover returns, so that work on
  // the unit can start while discovery goes on; it must not wait. The
  // handle stays where it is. Empty: nothing is called.
  std::function<void(Daikin&, const DiscoveryAnswer&)> OnFound;

  // Adds every unit that answers the discovery broadcast, or the sweep of
  // Subnets, to Devices. Its polling and sweeping workers are coroutines of
  // the event loop that awaits it. Ranges that may not be swept
  // (CheckSweepRanges) are an error, and nothing is sent.
  boost::asio::awaitable<Error> Discover();

 private:
  friend struct detail::NetworkInternals;
  friend NetworkOption DebugOption(bool verbose);

  // Rebuilds broadcasts, the subnets they reach and this host's own
  // addresses from one listing of the interfaces.
  Error getBroadcastAddresses();

  detail::PollTargets targets;
  bool verbose = false;
  detail::InterfaceLister listInterfaces = detail::listSystemInterfaces;
};

// Sets whether discovery writes its diagnostics at debug level.
NetworkOption DebugOption(bool verbose);

// With a non-empty address: a table of exactly that one unit, made with
// what is known of it, and no discovery.
NetworkOption AddressOption(std::string address, UnitClues clues = {});

// Adds the ranges to those discovery sweeps beside its broadcast.
NetworkOption SubnetOption(std::vector<SweepRange> ranges);

// A network object with the default settings and then the options, in order;
// the error of CheckSweepRanges when its Subnets may not be swept.
std::pair<std::unique_ptr<DaikinNetwork>, Error> NewNetwork(
    std::vector<NetworkOption> options = {});

}  // namespace daikin

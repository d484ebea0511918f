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
#include "api/error.hpp"

namespace daikin {

// Bounds of one discovery, whatever the LAN sends: the most units the table
// takes, and how long after it began discovery ends at the latest, even
// while answers keep coming.
inline constexpr std::size_t kMaxUnits = 256;
inline constexpr std::chrono::seconds kDiscoveryTimeLimit{10};

class DaikinNetwork;

namespace detail {
struct NetworkInternals;

// Room in the discovery socket to queue an answer of every unit the table
// may hold: they all answer one broadcast at once, and the default buffer
// holds about 160 short ones. The kernel clamps the figure to
// net.core.rmem_max and doubles it, which still leaves room for about 330 on
// a stock kernel.
inline constexpr std::size_t kDiscoveryReceiveBuffer = kMaxUnits * kAnswerSize * 2;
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
  // Polls per broadcast address; below 1, Discover does nothing.
  std::int64_t PollCount = 1;
  // The unit table, keyed by address text; each handle's Address is its key.
  std::unordered_map<std::string, Daikin> Devices;
  // Called with each unit as discovery adds it to Devices, with what its
  // answer said (a unit whose answer has en_secure=1 is of the secure kind,
  // its handle made so), on the event loop and before Discover returns, so that work on
  // the unit can start while discovery goes on; it must not wait. The
  // handle stays where it is. Empty: nothing is called.
  std::function<void(Daikin&, const DiscoveryAnswer&)> OnFound;

  // Adds every unit that answers the discovery broadcast to Devices. Its
  // polling workers are coroutines of the event loop that awaits it.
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

// A network object with the default settings and then the options, in order.
std::pair<std::unique_ptr<DaikinNetwork>, Error> NewNetwork(
    std::vector<NetworkOption> options = {});

}  // namespace daikin

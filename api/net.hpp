#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/daikin.hpp"
#include "api/error.hpp"
#include "api/interfaces.hpp"

namespace daikin {

class DaikinNetwork;

namespace detail {
class DiscoverySocket;
struct NetworkInternals;
void pollingWorker(DaikinNetwork& network, DiscoverySocket& socket, const std::string& broadcast,
                   std::promise<void>& done);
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
  // Polls per broadcast address; below 1, Discover does nothing.
  std::int64_t PollCount = 1;
  // The unit table, keyed by address text; each handle's Address is its key.
  std::unordered_map<std::string, Daikin> Devices;

  // Adds every unit that answers the discovery broadcast to Devices.
  Error Discover();

 private:
  friend struct detail::NetworkInternals;
  friend NetworkOption DebugOption(bool verbose);
  friend void detail::pollingWorker(DaikinNetwork&, detail::DiscoverySocket&, const std::string&,
                                    std::promise<void>&);

  // Rebuilds broadcasts from the qualifying interfaces.
  Error getBroadcastAddresses();

  std::vector<Ipv4Address> broadcasts;
  bool verbose = false;
  // Held for each lookup-and-insert in Devices while polling workers run.
  std::mutex tableLock;
  detail::InterfaceLister listInterfaces = detail::listSystemInterfaces;
};

// Sets whether discovery writes its diagnostics at debug level.
NetworkOption DebugOption(bool verbose);

// With a non-empty address: a table of exactly that one unit, and no discovery.
NetworkOption AddressOption(std::string address);

// A network object with the default settings and then the options, in order.
std::pair<std::unique_ptr<DaikinNetwork>, Error> NewNetwork(
    std::vector<NetworkOption> options = {});

}  // namespace daikin

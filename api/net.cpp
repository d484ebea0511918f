#include "api/net.hpp"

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

Error DaikinNetwork::Discover() {
  if (PollCount < 1) return {};
  return {};
}

}  // namespace daikin

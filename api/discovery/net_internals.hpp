#pragma once

#include <utility>
#include <vector>

#include "api/discovery/net.hpp"

namespace daikin::detail {

// What tests may see and set inside a network object.
struct NetworkInternals {
  static bool verbose(const DaikinNetwork& network) { return network.verbose; }
  static const std::vector<Ipv4Address>& broadcasts(const DaikinNetwork& network) {
    return network.targets.broadcasts;
  }
  static void setInterfaceLister(DaikinNetwork& network, InterfaceLister lister) {
    network.listInterfaces = std::move(lister);
  }
  static Error getBroadcastAddresses(DaikinNetwork& network) {
    return network.getBroadcastAddresses();
  }
};

}  // namespace daikin::detail

#pragma once

#include <vector>

#include "api/discovery/interfaces.hpp"

namespace daikin::detail {

// An IPv4 subnet: its network address and its mask.
struct Subnet {
  Ipv4Address network{};
  Ipv4Address mask{};
};

// The directed broadcast address of the subnet.
Ipv4Address broadcastOf(const Subnet& subnet);

// Which senders of a discovery answer may be units. Any host on the LAN can
// send a datagram to port 30000 from whatever source it writes into it, so
// only a unicast host of a subnet that was polled counts: not the subnet's
// network or broadcast address, and not an address of this host, whose own
// services a unit's reads and switches would otherwise reach.
class SenderFilter {
 public:
  SenderFilter(std::vector<Subnet> polled, std::vector<Ipv4Address> ownAddresses);

  bool Admits(const Ipv4Address& sender) const;

 private:
  std::vector<Subnet> polled_;
  std::vector<Ipv4Address> ownAddresses_;
};

}  // namespace daikin::detail

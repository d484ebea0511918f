#pragma once

#include <string>
#include <vector>

#include "api/discovery/interfaces.hpp"
#include "api/discovery/sender_filter.hpp"
#include "api/error.hpp"

namespace daikin::detail {

// Whether discovery broadcasts on an interface with these kernel flags.
bool qualifies(unsigned int kernelFlags);

// 192.168.1.255
std::string dottedText(const Ipv4Address& address);

// [192.168.1.255 10.0.0.255]
std::string listText(const std::vector<Ipv4Address>& addresses);

// What discovery polls, from one listing of the interfaces.
struct PollTargets {
  std::vector<Ipv4Address> broadcasts;
  // One per broadcast address: the subnet whose hosts may answer it.
  std::vector<Subnet> subnets;
  // Every IPv4 address of every interface of this host.
  std::vector<Ipv4Address> ownAddresses;
};

// Adds to out the broadcast address of every IPv4 address of every
// qualifying interface (only the one named `only`, when it is not empty),
// in the system's order, and this host's own addresses. Writes what it
// skips to the console log; fails when `only` gives no broadcast address.
Error pollTargetsOf(const std::vector<SystemInterface>& interfaces, const std::string& only,
                    bool verbose, PollTargets& out);

}  // namespace daikin::detail

#include "api/discovery/sender_filter.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

namespace daikin::detail {
namespace {

// Not "this network" (0/8), loopback (127/8), multicast (224/4) or the
// reserved block 240/4, which holds the limited broadcast address.
bool isUnicast(const Ipv4Address& a) { return a[0] != 0 && a[0] != 127 && a[0] < 224; }

bool contains(const Subnet& subnet, const Ipv4Address& a) {
  for (std::size_t i = 0; i < 4; ++i) {
    if ((a[i] & subnet.mask[i]) != subnet.network[i]) return false;
  }
  return true;
}

// A /31 is a point-to-point pair whose two addresses are both hosts, and a
// /32 holds one host (RFC 3021); smaller prefixes give up their first and
// last address.
bool hasNetworkAndBroadcastAddresses(const Subnet& subnet) {
  int hostBits = 0;
  for (auto byte : subnet.mask) hostBits += std::popcount(static_cast<std::uint8_t>(~byte));
  return hostBits > 1;
}

bool isHostOf(const Subnet& subnet, const Ipv4Address& a) {
  if (!contains(subnet, a)) return false;
  if (!hasNetworkAndBroadcastAddresses(subnet)) return true;
  return a != subnet.network && a != broadcastOf(subnet);
}

}  // namespace

Ipv4Address broadcastOf(const Subnet& subnet) {
  Ipv4Address broadcast;
  for (std::size_t i = 0; i < 4; ++i) {
    broadcast[i] = static_cast<std::uint8_t>(subnet.network[i] | ~subnet.mask[i]);
  }
  return broadcast;
}

SenderFilter::SenderFilter(std::vector<Subnet> polled, std::vector<Ipv4Address> ownAddresses)
    : polled_(std::move(polled)), ownAddresses_(std::move(ownAddresses)) {}

bool SenderFilter::Admits(const Ipv4Address& sender) const {
  if (!isUnicast(sender)) return false;
  if (std::find(ownAddresses_.begin(), ownAddresses_.end(), sender) != ownAddresses_.end()) {
    return false;
  }
  return std::any_of(polled_.begin(), polled_.end(),
                     [&](const Subnet& subnet) { return isHostOf(subnet, sender); });
}

}  // namespace daikin::detail

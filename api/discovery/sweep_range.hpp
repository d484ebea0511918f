#pragma once

// The ranges that discovery sweeps by unicast, beside its broadcast: where
// units beyond the broadcast domain (another subnet, a VLAN, the LAN seen
// from a container network) are looked for. Only private ranges of bounded
// size are swept, so that a typo cannot scan the internet.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/discovery/sender_filter.hpp"
#include "api/error.hpp"

namespace daikin {

// The most addresses one range holds (a /20), and all ranges together.
inline constexpr std::size_t kMaxSweptAddresses = 4096;

// An IPv4 network to sweep: private, and of at most kMaxSweptAddresses.
struct SweepRange {
  Ipv4Address network{};  // host bits clear
  int prefixLength = 32;

  // The network and its mask.
  detail::Subnet AsSubnet() const;
  // How many addresses it holds, its network and broadcast addresses among them.
  std::uint32_t Size() const;
  // "192.168.20.0/24"
  std::string Text() const;

  bool operator==(const SweepRange&) const = default;
};

// Reads "A.B.C.D/N" (four decimal parts, as --address takes them, and a
// prefix length of 0 to 32, without leading zeros); host bits are dropped,
// so that 192.168.20.7/24 is 192.168.20.0/24. The error, one reason, says
// why a text is refused: no such network, not private, or too large.
std::pair<SweepRange, Error> ParseSweepRange(std::string_view text);

// How many distinct addresses the ranges hold together; overlaps count once.
std::size_t AddressesIn(std::span<const SweepRange> ranges);

// Whether discovery may sweep the ranges: each private and within its
// bound, and all of them together within kMaxSweptAddresses.
Error CheckSweepRanges(std::span<const SweepRange> ranges);

namespace detail {

// The address as a number, the first byte highest, so that a range is an
// interval of numbers.
std::uint32_t numberOf(const Ipv4Address& address);

// The addresses a sweep sends to: the hosts of every range (all but the
// network and broadcast addresses, except in a /31 or /32, whose every
// address is a host), in the order of the ranges and ascending within each,
// each once however many ranges hold it.
std::vector<Ipv4Address> sweptAddresses(std::span<const SweepRange> ranges);

}  // namespace detail
}  // namespace daikin

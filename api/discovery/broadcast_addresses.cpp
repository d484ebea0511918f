#include "api/discovery/broadcast_addresses.hpp"

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "api/discovery/sender_filter.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/hex.hpp"

namespace daikin::detail {
namespace {

// The six flags an interface is judged by; the kernel reports more.
enum Flag : unsigned int {
  kUp = 1u << 0,
  kBroadcast = 1u << 1,
  kLoopback = 1u << 2,
  kPointToPoint = 1u << 3,
  kMulticast = 1u << 4,
  kRunning = 1u << 5,
};

constexpr unsigned int kWantFlags = kUp | kBroadcast | kMulticast;

unsigned int flagSetOf(unsigned int kernelFlags) {
  constexpr struct {
    unsigned int kernel;
    Flag flag;
  } kProjection[] = {
      {IFF_UP, kUp},
      {IFF_BROADCAST, kBroadcast},
      {IFF_LOOPBACK, kLoopback},
      {IFF_POINTOPOINT, kPointToPoint},
      {IFF_MULTICAST, kMulticast},
      {IFF_RUNNING, kRunning},
  };
  unsigned int set = 0;
  for (const auto& p : kProjection) {
    if (kernelFlags & p.kernel) set |= p.flag;
  }
  return set;
}

// The prefix length of a mask that is a run of leading ones.
std::optional<int> prefixLength(const std::vector<std::uint8_t>& mask) {
  int ones = 0;
  bool inZeros = false;
  for (std::uint8_t byte : mask) {
    for (int bit = 7; bit >= 0; --bit) {
      bool one = (byte >> bit) & 1;
      if (one && inZeros) return std::nullopt;
      if (one) ++ones;
      inZeros = !one;
    }
  }
  return ones;
}

std::string ipText(const std::vector<std::uint8_t>& ip) {
  char buffer[INET6_ADDRSTRLEN] = {};
  int family = ip.size() == 4 ? AF_INET : ip.size() == 16 ? AF_INET6 : AF_UNSPEC;
  if (family == AF_UNSPEC || inet_ntop(family, ip.data(), buffer, sizeof buffer) == nullptr) {
    return "?";
  }
  return buffer;
}

// "192.168.1.17/24". A mask that is no run of leading ones cannot be written
// as a prefix length; it is written in hex, which no CIDR parser takes.
std::string addressText(const InterfaceAddress& address) {
  std::string text = ipText(address.ip) + "/";
  auto length = prefixLength(address.mask);
  if (length && address.mask.size() == address.ip.size()) return text + std::to_string(*length);
  for (std::uint8_t byte : address.mask) text::AppendHex(text, byte);
  return text;
}

struct Cidr {
  std::vector<std::uint8_t> ip;
  std::vector<std::uint8_t> network;
  std::vector<std::uint8_t> mask;
};

std::optional<int> parsePrefixLength(std::string_view text, int bits) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > bits) return std::nullopt;
  return value;
}

std::optional<Cidr> parseCidr(std::string_view text) {
  auto slash = text.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string host(text.substr(0, slash));
  bool v6 = host.find(':') != std::string::npos;
  Cidr cidr;
  cidr.ip.resize(v6 ? 16 : 4);
  if (inet_pton(v6 ? AF_INET6 : AF_INET, host.c_str(), cidr.ip.data()) != 1) return std::nullopt;
  int bits = static_cast<int>(cidr.ip.size()) * 8;
  auto length = parsePrefixLength(text.substr(slash + 1), bits);
  if (!length) return std::nullopt;
  cidr.mask.assign(cidr.ip.size(), 0);
  for (int i = 0; i < *length; ++i) {
    cidr.mask[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
  }
  cidr.network.resize(cidr.ip.size());
  for (std::size_t i = 0; i < cidr.ip.size(); ++i) cidr.network[i] = cidr.ip[i] & cidr.mask[i];
  return cidr;
}

bool isIpv4Mapped(const std::vector<std::uint8_t>& ip) {
  if (ip.size() != 16) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    if (ip[i] != 0) return false;
  }
  return ip[10] == 0xFF && ip[11] == 0xFF;
}

bool isIpv4(const std::vector<std::uint8_t>& ip) { return ip.size() == 4 || isIpv4Mapped(ip); }

// The IPv4 subnet of the address. Of an IPv4-mapped network only the IPv4
// part (its last four bytes, and those of its mask) counts.
Subnet ipv4SubnetOf(const Cidr& cidr) {
  std::size_t first = cidr.network.size() - 4;
  Subnet subnet;
  for (std::size_t i = 0; i < 4; ++i) {
    subnet.network[i] = cidr.network[first + i];
    subnet.mask[i] = cidr.mask[first + i];
  }
  return subnet;
}

// Every IPv4 address of the interface, whatever its flags.
void addOwnAddresses(const SystemInterface& interface, std::vector<Ipv4Address>& own) {
  for (const auto& address : interface.addresses) {
    if (!isIpv4(address.ip)) continue;
    Ipv4Address ip;
    std::copy(address.ip.end() - 4, address.ip.end(), ip.begin());
    own.push_back(ip);
  }
}

}  // namespace

bool qualifies(unsigned int kernelFlags) {
  // Every connected interface also reports running; it neither qualifies
  // nor disqualifies.
  return (flagSetOf(kernelFlags) & ~kRunning) == kWantFlags;
}

std::string dottedText(const Ipv4Address& address) {
  return fmt::format("{}.{}.{}.{}", address[0], address[1], address[2], address[3]);
}

std::string listText(const std::vector<Ipv4Address>& addresses) {
  std::string text = "[";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) text += ' ';
    text += dottedText(addresses[i]);
  }
  return text + "]";
}

Error pollTargetsOf(const std::vector<SystemInterface>& interfaces, const std::string& only,
                    bool verbose, PollTargets& out) {
  for (const auto& interface : interfaces) {
    addOwnAddresses(interface, out.ownAddresses);
    if (!qualifies(interface.flags)) continue;
    if (!only.empty() && interface.name != only) continue;
    if (interface.addressError) {
      logger::Warnf("{}: Can't get addresses, skipping.", interface.name);
      continue;
    }
    for (const auto& address : interface.addresses) {
      std::string text = addressText(address);
      auto cidr = parseCidr(text);
      if (!cidr) {
        logger::Infof("{}: Can't parse {}, skipping.", interface.name, text);
        continue;
      }
      if (!isIpv4(cidr->ip)) {
        if (verbose) {
          logger::Debugf("{}: {}: Skipping non-v4 address", interface.name, ipText(cidr->ip));
        }
        continue;
      }
      Subnet subnet = ipv4SubnetOf(*cidr);
      out.subnets.push_back(subnet);
      out.broadcasts.push_back(broadcastOf(subnet));
    }
  }

  if (!out.broadcasts.empty() || only.empty()) {
    if (verbose) logger::Debugf("Broadcast addresses: {}", listText(out.broadcasts));
    return {};
  }
  return Error::New("no interface or no addresses: " + only);
}

}  // namespace daikin::detail

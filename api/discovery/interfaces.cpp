#include "api/discovery/interfaces.hpp"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>

namespace daikin::detail {
namespace {

// An address label such as "eth0:1" names an address of eth0; link names
// never contain a colon.
std::string_view linkName(std::string_view label) { return label.substr(0, label.find(':')); }

std::vector<std::uint8_t> bytesOf(const sockaddr* address) {
  if (address == nullptr) return {};
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&in->sin_addr);
    return {b, b + 4};
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&in6->sin6_addr);
    return {b, b + 16};
  }
  return {};
}

SystemInterface& entryFor(std::vector<SystemInterface>& interfaces, std::string_view name,
                          unsigned int flags) {
  for (auto& i : interfaces) {
    if (i.name == name) return i;
  }
  SystemInterface& added = interfaces.emplace_back();
  added.name = std::string(name);
  added.flags = flags;
  return added;
}

}  // namespace

// getifaddrs lists every link first, then all IPv4 addresses, then all IPv6
// ones; regroup them so that each interface carries its own addresses.
std::pair<std::vector<SystemInterface>, Error> listSystemInterfaces() {
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0) {
    return {{}, Error::New("getifaddrs: " + std::system_category().message(errno))};
  }
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(head, freeifaddrs);

  std::vector<SystemInterface> interfaces;
  for (const ifaddrs* a = head; a != nullptr; a = a->ifa_next) {
    SystemInterface& entry = entryFor(interfaces, linkName(a->ifa_name), a->ifa_flags);
    if (a->ifa_addr == nullptr) continue;
    int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    entry.addresses.push_back({bytesOf(a->ifa_addr), bytesOf(a->ifa_netmask)});
  }
  return {std::move(interfaces), {}};
}

}  // namespace daikin::detail

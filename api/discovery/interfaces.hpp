#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/error.hpp"

namespace daikin {

// An IPv4 address, network byte order.
using Ipv4Address = std::array<std::uint8_t, 4>;

namespace detail {

// One address of an interface as the kernel reports it: 4 bytes for IPv4, 16
// for IPv6, and its netmask, which need not be a run of leading ones.
struct InterfaceAddress {
  std::vector<std::uint8_t> ip;
  std::vector<std::uint8_t> mask;
};

struct SystemInterface {
  std::string name;
  unsigned int flags = 0;  // every IFF_ flag the kernel reports
  Error addressError;      // set when this interface's addresses could not be listed
  std::vector<InterfaceAddress> addresses;
};

// The host's interfaces in the system's order, each with its own addresses in
// the system's order. Tests give discovery their own.
using InterfaceLister = std::function<std::pair<std::vector<SystemInterface>, Error>()>;

std::pair<std::vector<SystemInterface>, Error> listSystemInterfaces();

}  // namespace detail
}  // namespace daikin

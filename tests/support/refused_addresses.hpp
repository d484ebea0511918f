#pragma once

#include <string>
#include <vector>

namespace support {

// Addresses that name no unit, with the reason brisko gives, for the check
// in-process and for the built tool (from --address and from the file). Each
// can stand in single quotes in YAML.
struct RefusedAddress {
  std::string address;
  std::string reason;
};

inline const std::vector<RefusedAddress>& RefusedAddresses() {
  static const std::string kNotAnAddress =
      "not a host name, an IPv4 address of four parts or a bracketed IPv6 address";
  static const std::vector<RefusedAddress> kRefused = {
      // What the C library reads as an IPv4 number.
      {"8080", kNotAnAddress},
      {"10.1", kNotAnAddress},
      {"10.1.2", kNotAnAddress},
      {"127.1:8080", kNotAnAddress},
      {"0x7f.1", kNotAnAddress},
      {"0x7f000001", kNotAnAddress},
      {"0X7F", kNotAnAddress},
      {"010.0.0.1", kNotAnAddress},
      {"0177.0.0.1", kNotAnAddress},
      {"1.2.3.4.5", kNotAnAddress},
      {"256.1.1.1", kNotAnAddress},
      {"1.2.3.4.", kNotAnAddress},
      {"1.2.3.1000", kNotAnAddress},
      {"unit.local.80", kNotAnAddress},
      // Not a host, a port or a bracketed IPv6 address.
      {"host:", kNotAnAddress},
      {"127.0.0.1:", kNotAnAddress},
      {"host:http", kNotAnAddress},
      {"host:65536", kNotAnAddress},
      {"host:+80", kNotAnAddress},
      {"a b", kNotAnAddress},
      {"host/path", kNotAnAddress},
      {"host?x", kNotAnAddress},
      {"user@host", kNotAnAddress},
      {".", kNotAnAddress},
      {"a..b", kNotAnAddress},
      {std::string(64, 'a') + ".lan", kNotAnAddress},
      {std::string(254, 'a'), kNotAnAddress},
      {"::1", kNotAnAddress},
      {"::1:80", kNotAnAddress},
      {"[::1", kNotAnAddress},
      {"[::1]80", kNotAnAddress},
      {"[127.0.0.1]", kNotAnAddress},
      {"[unit.lan]", kNotAnAddress},
      {"[fe80::1%]", kNotAnAddress},
      // Addresses that are no unit's.
      {"0.0.0.0", "not a unit's address (0.0.0.0/8 is this network)"},
      {"0.1.2.3:80", "not a unit's address (0.0.0.0/8 is this network)"},
      {"224.0.0.251", "not a unit's address (multicast)"},
      {"239.255.255.250:1900", "not a unit's address (multicast)"},
      {"255.255.255.255", "not a unit's address (the broadcast address)"},
      {"[::]", "not a unit's address (:: is the unspecified address)"},
      {"[ff02::1]:80", "not a unit's address (multicast)"},
      {"[::ffff:224.0.0.1]", "not a unit's address (multicast)"},
      {"[::ffff:0.0.0.0]", "not a unit's address (0.0.0.0/8 is this network)"},
  };
  return kRefused;
}

}  // namespace support

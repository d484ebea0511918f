#include "cmd/brisko/unit_address.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kNotAnAddress =
    "not a host name, an IPv4 address of four parts or a bracketed IPv6 address";

TEST(UnitAddress, TakesHostNamesQuadsAndBracketedIPv6) {
  for (const char* address : {
           "192.168.1.20",
           "192.168.1.20:8080",
           "127.0.0.1:65535",
           "10.0.0.0",
           "223.255.255.255",
           "240.0.0.1",
           "localhost",
           "daikin-living.lan",
           "unit_1.lan.",
           "caf\xc3\xa9.local",
           "1a.example:80",
           "0xg",
           "[::1]",
           "[::1]:80",
           "[fe80::1%eth0]:80",
           "[2001:db8::7]",
           "[::ffff:192.168.1.20]",
       }) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(CheckUnitAddress(address)) << CheckUnitAddress(address).Message();
  }
}

TEST(UnitAddress, RefusesShorthandAndWhatNamesNoUnit) {
  struct Case {
    std::string address;
    std::string reason;
  };
  const Case cases[] = {
      // What the C library reads as an IPv4 number.
      {"8080", kNotAnAddress},
      {"10.1", kNotAnAddress},
      {"10.1.2", kNotAnAddress},
      {"0x7f.1", kNotAnAddress},
      {"0x7f000001", kNotAnAddress},
      {"0X7F", kNotAnAddress},
      {"010.0.0.1", kNotAnAddress},
      {"1.2.3.4.5", kNotAnAddress},
      {"256.1.1.1", kNotAnAddress},
      {"1.2.3.4.", kNotAnAddress},
      {"1.2.3.1000", kNotAnAddress},
      {"unit.local.80", kNotAnAddress},
      // Not a host, a port or a bracketed IPv6 address.
      {"", kNotAnAddress},
      {"host:", kNotAnAddress},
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
      {"caf\xe9", kNotAnAddress},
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
      {"224.0.0.1", "not a unit's address (multicast)"},
      {"239.255.255.250:1900", "not a unit's address (multicast)"},
      {"255.255.255.255", "not a unit's address (the broadcast address)"},
      {"[::]", "not a unit's address (:: is the unspecified address)"},
      {"[ff02::1]:80", "not a unit's address (multicast)"},
      {"[::ffff:224.0.0.1]", "not a unit's address (multicast)"},
      {"[::ffff:0.0.0.0]", "not a unit's address (0.0.0.0/8 is this network)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(CheckUnitAddress(c.address).Message(), c.reason);
  }
}

}  // namespace

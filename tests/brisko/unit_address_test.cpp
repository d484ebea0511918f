#include "cmd/brisko/config/unit_address.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/refused_addresses.hpp"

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
  std::vector<support::RefusedAddress> cases = support::RefusedAddresses();
  // Two that the built tool refuses before the check: the empty option, and
  // a file that is not UTF-8.
  cases.push_back({"", kNotAnAddress});
  cases.push_back({"caf\xe9", kNotAnAddress});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(CheckUnitAddress(c.address).Message(), c.reason);
  }
}

}  // namespace

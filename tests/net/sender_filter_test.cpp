#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/discovery/sender_filter.hpp"

namespace daikin {
namespace {

using detail::SenderFilter;
using detail::Subnet;

Ipv4Address Ip(const std::string& text) {
  Ipv4Address a{};
  EXPECT_EQ(inet_pton(AF_INET, text.c_str(), a.data()), 1) << text;
  return a;
}

Subnet Net(const std::string& network, int prefix) {
  Subnet s{Ip(network), {}};
  for (int i = 0; i < prefix; ++i) s.mask[size_t(i / 8)] |= std::uint8_t(0x80u >> (i % 8));
  return s;
}

struct Case {
  std::string sender;
  bool admitted;
};

void Expect(const SenderFilter& filter, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(filter.Admits(Ip(c.sender)), c.admitted) << c.sender;
  }
}

TEST(SenderFilterTest, AdmitsOnlyOtherUnicastHostsOfThePolledSubnets) {
  SenderFilter filter({Net("192.168.1.0", 24), Net("10.0.0.0", 31), Net("172.16.5.4", 32)},
                      {Ip("192.168.1.17"), Ip("10.0.0.0"), Ip("172.16.5.4"), Ip("127.0.0.1")});
  Expect(filter, {
                     {"192.168.1.20", true},
                     {"192.168.1.1", true},
                     {"192.168.1.254", true},
                     {"192.168.1.17", false},   // this host
                     {"192.168.1.0", false},    // the network address
                     {"192.168.1.255", false},  // the broadcast address
                     {"192.168.2.20", false},   // off the polled subnets
                     {"10.0.0.1", true},        // the far end of a point-to-point /31
                     {"10.0.0.0", false},       // this host's end of it
                     {"172.16.5.4", false},     // a /32 holds this host alone
                     {"172.16.5.5", false},
                     {"0.0.0.0", false},
                     {"255.255.255.255", false},
                     {"127.0.0.1", false},
                 });
}

// Even a subnet that holds every address takes no sender that is not one
// unicast host.
TEST(SenderFilterTest, RefusesWhatIsNoUnicastHostInAnySubnet) {
  Expect(SenderFilter({Net("0.0.0.0", 0)}, {}), {
                                                    {"8.8.8.8", true},
                                                    {"223.255.255.254", true},
                                                    {"0.0.0.0", false},
                                                    {"0.1.2.3", false},
                                                    {"127.0.0.2", false},
                                                    {"224.0.0.1", false},
                                                    {"239.255.255.250", false},
                                                    {"240.0.0.1", false},
                                                    {"255.255.255.255", false},
                                                });
  Expect(SenderFilter({}, {}), {{"192.168.1.20", false}});
}

}  // namespace
}  // namespace daikin

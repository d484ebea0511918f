#include <arpa/inet.h>
#include <net/if.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/discovery/broadcast_addresses.hpp"
#include "api/discovery/interfaces.hpp"
#include "api/discovery/net.hpp"
#include "api/discovery/net_internals.hpp"
#include "tests/net/console_capture.hpp"
#include "tests/net/namespace_network.hpp"

namespace daikin {
namespace {

std::string Text(const detail::InterfaceAddress& a) {
  char buffer[INET6_ADDRSTRLEN] = {};
  inet_ntop(a.ip.size() == 4 ? AF_INET : AF_INET6, a.ip.data(), buffer, sizeof buffer);
  int prefix = 0;
  for (auto byte : a.mask) prefix += __builtin_popcount(byte);
  return std::string(buffer) + "/" + std::to_string(prefix);
}

// The kernel lists every IPv4 address before any IPv6 one; each interface
// must still come with exactly its own addresses, in order.
TEST(SystemInterfacesTest, ListsEachInterfaceWithItsOwnAddresses) {
  testing::TestLink first("nv0", "nv1", {"10.213.9.1/24", "2001:db8::1/64"});
  support::Shell("ip addr add 10.213.9.2/24 dev nv0 label nv0:1");
  testing::TestLink second("nv2", "nv3", {"10.213.10.1/24", "2001:db8:1::1/64", "10.213.11.1/24"});
  ASSERT_FALSE(HasFatalFailure());

  auto [interfaces, err] = detail::listSystemInterfaces();
  ASSERT_FALSE(err) << err.Message();
  std::vector<std::string> listed;
  for (const auto& i : interfaces) {
    std::string line = i.name + ":";
    for (const auto& a : i.addresses) line.append(" ").append(Text(a));
    listed.push_back(line);
    if (i.name == "nv0") {
      EXPECT_TRUE(i.flags & IFF_RUNNING) << "a connected interface reports running";
      EXPECT_TRUE(detail::qualifies(i.flags));
    }
    if (i.name == "lo") {
      EXPECT_FALSE(detail::qualifies(i.flags));
    }
  }
  // veth creates the peer first.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "lo: 127.0.0.1/8 ::1/128",
                        "nv1:",
                        "nv0: 10.213.9.1/24 10.213.9.2/24 2001:db8::1/64",
                        "nv3:",
                        "nv2: 10.213.10.1/24 10.213.11.1/24 2001:db8:1::1/64",
                    }));
}

// The kernel keeps a link-local address's zone beside it; the text shows none.
TEST(SystemInterfacesTest, BroadcastAddressesOfTheRealInterfaces) {
  testing::TestLink first("nv0", "nv1", {"fe80::1/64", "10.213.9.1/24"});
  testing::TestLink second("nv2", "nv3", {"10.213.10.1/24"});
  ASSERT_FALSE(HasFatalFailure());
  auto [network, err] = NewNetwork({DebugOption(true)});
  testing::CapturedStdout out;
  Error collected = detail::NetworkInternals::getBroadcastAddresses(*network);
  std::string logged = out.Finish();
  ASSERT_FALSE(collected) << collected.Message();
  EXPECT_EQ(logged, testing::Debug("nv0: fe80::1: Skipping non-v4 address") +
                        testing::Debug("Broadcast addresses: [10.213.9.255 10.213.10.255]"));
}

}  // namespace
}  // namespace daikin

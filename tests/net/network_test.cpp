#include <gtest/gtest.h>

#include "tests/support/await.hpp"

#include <string>
#include <vector>

#include "api/discovery/net.hpp"
#include "api/discovery/net_internals.hpp"

namespace daikin {
namespace {

using support::Await;

using detail::NetworkInternals;

std::unique_ptr<DaikinNetwork> Build(std::vector<NetworkOption> options) {
  auto [network, err] = NewNetwork(std::move(options));
  EXPECT_FALSE(err) << err.Message();
  return std::move(network);
}

TEST(NewNetworkTest, AppliesOptionsInOrder) {
  EXPECT_TRUE(NetworkInternals::verbose(*Build({DebugOption(true)})));
  EXPECT_FALSE(NetworkInternals::verbose(*Build({DebugOption(true), DebugOption(false)})));
  EXPECT_TRUE(NetworkInternals::verbose(*Build({DebugOption(false), DebugOption(true)})));

  auto network = Build({AddressOption("192.168.1.20"), AddressOption("192.168.1.21")});
  ASSERT_EQ(network->Devices.size(), 1u);
  EXPECT_EQ(network->Devices.count("192.168.1.21"), 1u);
  EXPECT_EQ(network->PollCount, 0);
}

TEST(AddressOptionTest, KeepsTheTextAsKeyAndAddress) {
  for (std::string address : {"192.168.1.20", "192.168.1.20:80", "aircon.example", "[::1]:8080"}) {
    SCOPED_TRACE(address);
    auto network = Build({AddressOption(address)});
    ASSERT_EQ(network->Devices.size(), 1u);
    auto it = network->Devices.find(address);
    ASSERT_NE(it, network->Devices.end());
    EXPECT_EQ(it->second.Address, address);
    EXPECT_EQ(network->PollCount, 0);
  }
}

TEST(AddressOptionTest, EmptyTextChangesNothing) {
  auto network = Build({AddressOption("")});
  EXPECT_TRUE(network->Devices.empty());
  EXPECT_EQ(network->PollCount, 1);

  // Not even a table set by an earlier option.
  network = Build({AddressOption("192.168.1.20"), AddressOption("")});
  EXPECT_EQ(network->Devices.count("192.168.1.20"), 1u);
  EXPECT_EQ(network->PollCount, 0);
}

TEST(DiscoverTest, WithAFixedAddressTouchesNothing) {
  auto network = Build({AddressOption("192.168.1.20")});
  int listings = 0;
  NetworkInternals::setInterfaceLister(*network, [&] {
    ++listings;
    return std::make_pair(std::vector<detail::SystemInterface>{}, Error());
  });
  for (std::int64_t count : {0, -1}) {
    network->PollCount = count;
    EXPECT_FALSE(Await(network->Discover()));
  }
  EXPECT_EQ(listings, 0);
  ASSERT_EQ(network->Devices.size(), 1u);
  EXPECT_EQ(network->Devices.at("192.168.1.20").Address, "192.168.1.20");
}

}  // namespace
}  // namespace daikin

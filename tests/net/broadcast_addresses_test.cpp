/*
 * Checks which broadcast addresses a network derives from its interfaces, and what it logs on the
 * way. Most tests go through Collect, which swaps the system's interface list for a made-up one,
 * runs the collection once and returns the error, the resulting list as text and the captured log,
 * so the machine's real interfaces play no part. Iface, Addr and Mask build that list from CIDR
 * text. The last test keeps one network over several calls to check that old results do not
 * linger.
 */
#include <arpa/inet.h>
#include <net/if.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/discovery/broadcast_addresses.hpp"
#include "api/discovery/net.hpp"
#include "api/discovery/net_internals.hpp"
#include "tests/net/console_capture.hpp"

namespace daikin {
namespace {

using detail::InterfaceAddress;
using detail::NetworkInternals;
using detail::SystemInterface;
using testing::CapturedStdout;
using testing::Debug;
using testing::Info;
using testing::Warn;

constexpr unsigned int kLowerUp = 1u << 16;  // reported by the kernel, no part of the rule
// What a connected Ethernet or Wi-Fi interface reports.
constexpr unsigned int kConnected = IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING | kLowerUp;
constexpr unsigned int kLoopback = IFF_UP | IFF_LOOPBACK | IFF_RUNNING | kLowerUp;

// Sets the first prefix bits, highest bit of each byte first, in a mask as long as the address.
// For /20 on four bytes, bits 16 to 19 add 0x80, 0x40, 0x20 and 0x10 to the third byte, giving ff
// ff f0 00. The prefix must not exceed the address's bits, as the index is not checked.
InterfaceAddress Mask(std::vector<std::uint8_t> ip, int prefix) {
  std::vector<std::uint8_t> mask(ip.size(), 0);
  for (int i = 0; i < prefix; ++i) {
    mask[static_cast<size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
  }
  return {std::move(ip), std::move(mask)};
}

// "192.168.1.17/24" or "fe80::1/64" as the kernel would list it.
InterfaceAddress Addr(const std::string& cidr) {
  // The text must contain a slash; without one, the number would be read from the start of the
  // address itself.
  auto slash = cidr.find('/');
  std::string host = cidr.substr(0, slash);
  bool v6 = host.find(':') != std::string::npos;
  std::vector<std::uint8_t> ip(v6 ? 16 : 4);
  // An ASSERT cannot be used in a function that returns a value, so a bad address marks the test
  // as failed and the code goes on.
  EXPECT_EQ(inet_pton(v6 ? AF_INET6 : AF_INET, host.c_str(), ip.data()), 1) << cidr;
  return Mask(std::move(ip), std::stoi(cidr.substr(slash + 1)));
}

SystemInterface Iface(std::string name, unsigned int flags,
                      std::vector<InterfaceAddress> addresses) {
  SystemInterface i;
  i.name = std::move(name);
  i.flags = flags;
  i.addresses = std::move(addresses);
  return i;
}

struct Result {
  Error err;
  std::string broadcasts;  // as the debug line prints them
  std::string output;
};

// Collects the broadcast addresses of the given interfaces.
Result Collect(std::vector<SystemInterface> interfaces, bool verbose = false,
               std::string name = "") {
  auto [network, err] = NewNetwork({DebugOption(verbose)});
  network->Interface = std::move(name);
  // The lister holds its own copy of the interfaces and reports success; failures of the listing
  // itself are tested separately with a lister of their own.
  NetworkInternals::setInterfaceLister(
      *network, [interfaces] { return std::make_pair(interfaces, Error()); });
  // Opened just before the collection and finished right after it, so output holds nothing printed
  // while the network was set up.
  CapturedStdout out;
  Result r;
  r.err = NetworkInternals::getBroadcastAddresses(*network);
  r.output = out.Finish();
  r.broadcasts = detail::listText(NetworkInternals::broadcasts(*network));
  return r;
}

TEST(BroadcastAddressesTest, ComputesTheDirectedBroadcastOfEachSubnet) {
  struct Case {
    std::string address;
    std::string broadcast;
  } cases[] = {
      {"192.168.1.17/24", "192.168.1.255"},  {"10.1.2.3/8", "10.255.255.255"},
      {"172.16.5.4/20", "172.16.15.255"},    {"192.168.1.17/32", "192.168.1.17"},
      {"192.168.1.16/31", "192.168.1.17"},   {"192.168.1.17/0", "255.255.255.255"},
      {"::ffff:10.1.2.3/120", "10.1.2.255"},  // IPv4-mapped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    Result r = Collect({Iface("eth0", kConnected, {Addr(c.address)})});
    EXPECT_FALSE(r.err);
    EXPECT_EQ(r.broadcasts, "[" + c.broadcast + "]");
    EXPECT_EQ(r.output, "");
  }
}

// Up, broadcast and multicast are all required, and loopback or point-to-point rules an interface
// out even when it has the three. Running does not matter: the first case qualifies without it,
// the last fails with it.
TEST(BroadcastAddressesTest, QualifiesByUpBroadcastAndMulticastWithRunningAside) {
  struct Case {
    const char* what;
    unsigned int flags;
    bool qualifies;
  } cases[] = {
      {"up broadcast multicast", IFF_UP | IFF_BROADCAST | IFF_MULTICAST, true},
      {"connected: also running and lower-up", kConnected, true},
      {"other kernel flags", kConnected | IFF_PROMISC | IFF_ALLMULTI | IFF_DYNAMIC, true},
      {"loopback", kLoopback, false},
      {"loopback that claims broadcast", kConnected | IFF_LOOPBACK, false},
      {"point-to-point", IFF_UP | IFF_POINTOPOINT | IFF_MULTICAST | IFF_NOARP | IFF_RUNNING, false},
      {"point-to-point that claims broadcast", kConnected | IFF_POINTOPOINT, false},
      {"no multicast", IFF_UP | IFF_BROADCAST | IFF_RUNNING, false},
      {"no broadcast", IFF_UP | IFF_MULTICAST | IFF_RUNNING, false},
      {"down", IFF_BROADCAST | IFF_MULTICAST, false},
      {"down, running", IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = Collect({Iface("eth0", c.flags, {Addr("10.0.0.1/24")})});
    EXPECT_FALSE(r.err);
    EXPECT_EQ(r.broadcasts, c.qualifies ? "[10.0.0.255]" : "[]");
    EXPECT_EQ(r.output, "") << "a skipped interface gives no message";
  }
}

TEST(BroadcastAddressesTest, KeepsInterfaceAndAddressOrderAndDuplicates) {
  std::vector<SystemInterface> interfaces = {
      Iface("lo", kLoopback, {Addr("127.0.0.1/8"), Addr("::1/128")}),
      Iface("eth0", kConnected,
            {Addr("192.168.1.17/24"), Addr("10.0.0.5/8"), Addr("192.168.1.18/24"),
             Addr("fe80::1c2a:3bff:fe4d:5e6f/64")}),
      Iface("wlan0", kConnected,
            {Addr("2001:db8::17/64"), Addr("192.168.1.30/24"), Addr("172.16.5.4/20")}),
  };
  Result r = Collect(interfaces, /*verbose=*/true);
  EXPECT_FALSE(r.err);
  std::string list = "[192.168.1.255 10.255.255.255 192.168.1.255 192.168.1.255 172.16.15.255]";
  EXPECT_EQ(r.broadcasts, list);
  EXPECT_EQ(r.output, Debug("eth0: fe80::1c2a:3bff:fe4d:5e6f: Skipping non-v4 address") +
                          Debug("wlan0: 2001:db8::17: Skipping non-v4 address") +
                          Debug("Broadcast addresses: " + list));
}

// The IPv4 address sits between two IPv6 ones, so a skip that ended the loop would lose it.
TEST(BroadcastAddressesTest, SkipsIpv6AddressesQuietlyUnlessVerbose) {
  std::vector<SystemInterface> interfaces = {Iface(
      "eth0", kConnected,
      {Addr("fe80::1c2a:3bff:fe4d:5e6f/64"), Addr("192.168.1.17/24"), Addr("2001:db8::1/64")})};
  Result quiet = Collect(interfaces, false);
  EXPECT_FALSE(quiet.err);
  EXPECT_EQ(quiet.broadcasts, "[192.168.1.255]");
  EXPECT_EQ(quiet.output, "");

  Result verbose = Collect(interfaces, true);
  EXPECT_EQ(verbose.broadcasts, "[192.168.1.255]");
  EXPECT_EQ(verbose.output, Debug("eth0: fe80::1c2a:3bff:fe4d:5e6f: Skipping non-v4 address") +
                                Debug("eth0: 2001:db8::1: Skipping non-v4 address") +
                                Debug("Broadcast addresses: [192.168.1.255]"));
}

TEST(BroadcastAddressesTest, SkipsWhatCannotBeListedOrParsedAndGoesOn) {
  // This error concerns a single interface, so it costs only that interface and not the whole
  // collection.
  SystemInterface unlisted = Iface("eth0", kConnected, {});
  unlisted.addressError = Error::New("no addresses today");
  // Two masks that cannot be used: one with a gap in its ones, and one of 16 bytes for a 4-byte
  // address. The good address between them must still be collected.
  InterfaceAddress nonContiguous{{10, 1, 2, 3}, {0xff, 0x00, 0xff, 0x00}};
  InterfaceAddress mismatched{{10, 1, 2, 3}, std::vector<std::uint8_t>(16, 0xff)};
  std::vector<SystemInterface> interfaces = {
      unlisted,
      Iface("eth1", kConnected, {nonContiguous, Addr("10.1.2.3/24"), mismatched}),
      Iface("eth2", kConnected, {Addr("172.16.5.4/20")}),
  };
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    Result r = Collect(interfaces, verbose);
    EXPECT_FALSE(r.err);
    EXPECT_EQ(r.broadcasts, "[10.1.2.255 172.16.15.255]");
    // The warning and the two info lines appear in both modes; only the closing debug line depends
    // on verbose.
    EXPECT_EQ(r.output,
              Warn("eth0: Can't get addresses, skipping.") +
                  Info("eth1: Can't parse 10.1.2.3/ff00ff00, skipping.") +
                  Info("eth1: Can't parse 10.1.2.3/ffffffffffffffffffffffffffffffff, skipping.") +
                  (verbose ? Debug("Broadcast addresses: [10.1.2.255 172.16.15.255]") : ""));
  }
}

// With no interface named, an empty list is a valid result; the same outcome under a name is an
// error.
TEST(BroadcastAddressesTest, NoQualifyingInterfaceIsAnEmptySuccess) {
  Result r = Collect({Iface("lo", kLoopback, {Addr("127.0.0.1/8")})}, true);
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.broadcasts, "[]");
  EXPECT_EQ(r.output, Debug("Broadcast addresses: []"));
}

// In the failing cases other interfaces have usable addresses, which must not stand in for the
// named one. The near matches ETH0, eth and eth0.5 rule out comparing without case or by prefix.
TEST(BroadcastAddressesTest, NamedInterfaceMustExistQualifyAndHaveIpv4) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<SystemInterface> interfaces;
    std::string broadcasts;  // empty: the error for the name
  } cases[] = {
      {"missing", "eth1", {Iface("eth0", kConnected, {Addr("10.0.0.1/24")})}, ""},
      {"not qualifying",
       "eth1",
       {Iface("eth0", kConnected, {Addr("10.0.0.1/24")}),
        Iface("eth1", kConnected | IFF_POINTOPOINT, {Addr("10.0.1.1/24")})},
       ""},
      {"without IPv4",
       "eth1",
       {Iface("eth0", kConnected, {Addr("10.0.0.1/24")}),
        Iface("eth1", kConnected, {Addr("fe80::1/64")})},
       ""},
      {"names compared exactly",
       "eth0",
       {Iface("ETH0", kConnected, {Addr("10.0.1.1/24")}),
        Iface("eth", kConnected, {Addr("10.0.2.1/24")}),
        Iface("eth0.5", kConnected, {Addr("10.0.3.1/24")})},
       ""},
      {"the one named",
       "eth0",
       {Iface("ETH0", kConnected, {Addr("10.0.1.1/24")}),
        Iface("eth0", kConnected, {Addr("10.0.0.1/24"), Addr("fe80::1/64")}),
        Iface("eth0.5", kConnected, {Addr("10.0.3.1/24")})},
       "[10.0.0.255]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = Collect(c.interfaces, /*verbose=*/true, c.name);
    if (c.broadcasts.empty()) {
      EXPECT_EQ(r.err.Message(), "no interface or no addresses: " + c.name);
      EXPECT_EQ(r.broadcasts, "[]");
      // Looks for the summary alone, since the case without IPv4 may still log its skipped
      // address.
      EXPECT_EQ(r.output.find("Broadcast addresses"), std::string::npos) << r.output;
    } else {
      EXPECT_FALSE(r.err);
      EXPECT_EQ(r.broadcasts, c.broadcasts);
    }
  }
}

TEST(BroadcastAddressesTest, EveryCallStartsFromTheCurrentInterfaces) {
  auto [network, err] = NewNetwork();
  // One listing for each call below, in order: two addresses, a single different one, then a
  // failure.
  std::vector<std::pair<std::vector<SystemInterface>, Error>> listings = {
      {{Iface("eth0", kConnected, {Addr("10.0.0.1/24"), Addr("10.0.1.1/24")})}, Error()},
      {{Iface("eth0", kConnected, {Addr("10.0.2.1/24")})}, Error()},
      {{}, Error::New("getifaddrs: Cannot allocate memory")},
  };
  size_t call = 0;
  // Captures by reference and moves on with each call, so the collection must ask the lister
  // exactly once; a fourth request would read past the end.
  NetworkInternals::setInterfaceLister(*network, [&] { return listings[call++]; });
  network->Interface = "";

  EXPECT_FALSE(NetworkInternals::getBroadcastAddresses(*network));
  EXPECT_EQ(detail::listText(NetworkInternals::broadcasts(*network)), "[10.0.0.255 10.0.1.255]");
  EXPECT_FALSE(NetworkInternals::getBroadcastAddresses(*network));
  // Only the second listing's address may be left, which shows that the list is rebuilt and not
  // appended to.
  EXPECT_EQ(detail::listText(NetworkInternals::broadcasts(*network)), "[10.0.2.255]");

  // A failed listing is passed up unchanged, logs nothing and leaves no list.
  CapturedStdout out;
  Error failed = NetworkInternals::getBroadcastAddresses(*network);
  EXPECT_EQ(out.Finish(), "");
  EXPECT_EQ(failed.Message(), "getifaddrs: Cannot allocate memory");
  EXPECT_TRUE(NetworkInternals::broadcasts(*network).empty());
}

}  // namespace
}  // namespace daikin

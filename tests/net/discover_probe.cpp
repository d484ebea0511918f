// Runs one discovery and prints the address of every unit found, one a line,
// in order. For the client of the test network that scripts/testnet builds:
//   net_discover_probe A.B.C [-v]
// refuses to run unless every IPv4 address of every interface discovery
// would broadcast on lies in A.B.C.0/24, so that it can never broadcast on
// the machine's own networks. "-v" makes discovery verbose.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/discovery/broadcast_addresses.hpp"
#include "api/discovery/interfaces.hpp"
#include "api/discovery/net.hpp"
#include "tests/support/await.hpp"

namespace {

bool onlyTheTestNetwork(const std::string& subnet) {
  std::uint8_t want[4];
  if (inet_pton(AF_INET, (subnet + ".0").c_str(), want) != 1) return false;
  auto [interfaces, err] = daikin::detail::listSystemInterfaces();
  if (err) return false;
  for (const auto& i : interfaces) {
    if (!daikin::detail::qualifies(i.flags)) continue;
    for (const auto& a : i.addresses) {
      if (a.ip.size() == 4 && !std::equal(want, want + 3, a.ip.begin())) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !onlyTheTestNetwork(argv[1])) {
    std::fprintf(stderr, "%s: run only where every broadcast stays in the test network\n", argv[0]);
    return 2;
  }
  bool verbose = argc > 2 && std::strcmp(argv[2], "-v") == 0;
  auto [network, err] = daikin::NewNetwork({daikin::DebugOption(verbose)});
  if (!err) err = support::Await(network->Discover());
  if (err) {
    std::fprintf(stderr, "%s\n", err.Message().c_str());
    return 1;
  }
  std::vector<std::string> units;
  for (const auto& [address, unit] : network->Devices) units.push_back(address);
  std::sort(units.begin(), units.end());
  for (const auto& u : units) std::printf("%s\n", u.c_str());
  return 0;
}

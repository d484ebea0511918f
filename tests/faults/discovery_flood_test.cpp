#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/harness.hpp"
#include "tests/faults/lab.hpp"
#include "tests/net/namespace_network.hpp"

namespace faults {
namespace {

using namespace std::chrono_literals;

// Two hundred hosts answer discovery at once and keep sending for three
// seconds, with datagrams of every size. Each becomes one unit, read once
// (nothing listens on their port 80, so each read is refused at once), and
// discovery ends one poll interval after the flood stops, not before and
// not much later.
TEST(DiscoveryFlood, EverySenderIsOneUnitAndTheWorkerEndsAfterTheFlood) {
  daikin::testing::TestLink link("fz0", "fz1", {"10.213.71.1/24"});
  LocalAddresses senders(Hosts("72", 1, 200));
  e2e::TempDir dir;

  DatagramFlood flood(senders.ips(), "10.213.71.1");
  support::ProcessOptions options;
  options.argv = {support::BriskoPath(), "status", "--quiet"};
  options.cwd = dir.path().string();
  support::Background brisko(options);
  std::this_thread::sleep_for(3s);
  auto stopped = flood.Stop();
  auto r = brisko.Wait(30s);
  auto after = std::chrono::steady_clock::now() - stopped;

  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  for (const auto& ip : senders.ips()) {
    EXPECT_EQ(Count(r.err, e2e::ErrorLine("Get \"http://" + ip +
                                          "/common/basic_info\": connection refused")),
              1u)
        << ip;
  }
  EXPECT_EQ(Count(r.err, "\n"), senders.ips().size()) << r.err;
  EXPECT_GT(flood.Sent(), senders.ips().size() * 10);
  // The poll interval is one second; the guard above it only catches a hang.
  EXPECT_GE(after, 1s);
  EXPECT_LT(after, 15s);
}

}  // namespace
}  // namespace faults

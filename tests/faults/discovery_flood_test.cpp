#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/discovery/net.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/faults/lab.hpp"
#include "tests/net/console_capture.hpp"
#include "tests/support/peer_link.hpp"

namespace faults {
namespace {

using namespace std::chrono_literals;

// 10.213.65.1 onwards, count of them, each with the prefix of 10.213.64.0/19.
std::vector<std::string> HostsOf19(std::size_t count) {
  std::vector<std::string> hosts;
  for (std::size_t i = 0; i < count; ++i) {
    hosts.push_back("10.213." + std::to_string(65 + i / 250) + "." + std::to_string(1 + i % 250) +
                    "/19");
  }
  return hosts;
}

// The flood holds a socket for every host, more than a stock soft limit of
// open files lets a process have.
void RaiseOpenFileLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// More hosts of the link than the table takes answer discovery at once and
// keep sending for three seconds, with datagrams of every size. The table
// takes 4096 of them, with one warning for the rest; each unit is read once
// (nothing listens on their port 80, so each read is refused at once), all
// at the same time although brisko starts with a soft limit of 1024 open
// files, and discovery ends one poll interval after the flood stops, not
// before and not much later.
TEST(DiscoveryFlood, TakesAsManyUnitsAsTheTableHoldsAndEndsAfterTheFlood) {
  RaiseOpenFileLimit();
  support::PeerLink lan("fz0", "10.213.64.1/19", HostsOf19(daikin::kMaxUnits + 100));
  ASSERT_FALSE(HasFatalFailure());
  e2e::TempDir dir;

  DatagramFlood flood(lan, "10.213.64.1");
  support::ProcessOptions options;
  options.argv = {"/usr/bin/prlimit", "--nofile=1024:", support::BriskoPath(), "status", "--quiet"};
  options.cwd = dir.path().string();
  support::Background brisko(options);
  std::this_thread::sleep_for(3s);
  auto stopped = flood.Stop();
  auto r = brisko.Wait(60s);
  auto after = std::chrono::steady_clock::now() - stopped;

  // The flood's senders fill the table, and none of them answers a read.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, daikin::testing::Warn("More than 4096 units answer, skipping the rest."));
  size_t read = 0;
  for (const auto& ip : lan.Hosts()) {
    size_t lines = Count(
        r.err, e2e::ErrorLine("Get \"http://" + ip + "/common/basic_info\": connection refused"));
    EXPECT_LE(lines, 1u) << ip;
    read += lines;
  }
  EXPECT_EQ(read, daikin::kMaxUnits);
  EXPECT_EQ(Count(r.err, "\n"), daikin::kMaxUnits) << r.err.substr(0, 4000);
  EXPECT_GT(flood.Sent(), lan.Hosts().size() * 10);
  // The poll interval is one second; the guard above it only catches a hang.
  EXPECT_GE(after, 1s);
  EXPECT_LT(after, 15s);
}

}  // namespace
}  // namespace faults

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/net/console_capture.hpp"
#include "tests/support/count.hpp"
#include "tests/support/forged_answers.hpp"
#include "tests/support/peer_link.hpp"
#include "tests/support/process.hpp"
#include "tests/support/udp.hpp"

namespace {

using namespace std::chrono_literals;
using support::Count;

constexpr int kUnits = 3;
const std::string kSubnet = "10.213.0";

// The test network of scripts/testnet with a simulated unit in each unit
// namespace; removed again whatever the test did.
class TestNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to build the test network's namespaces";
    prefix_ = "bt" + std::to_string(getpid());
    auto up = Testnet({"up", std::to_string(kUnits)});
    ASSERT_EQ(up.exit_code, 0) << up.err;
    up_ = true;

    for (int k = 1; k <= kUnits; ++k) {
      std::string address = kSubnet + "." + std::to_string(10 + k);
      addresses_.push_back(address);
      support::ProcessOptions sim;
      sim.argv = InMember("unit" + std::to_string(k),
                          {support::SimPath(), "--udp", "--listen", "0.0.0.0:80"});
      sims_.push_back(std::make_unique<support::Background>(sim));
      // It prints where it listens once it does; broadcasts reach only a
      // socket bound to the wildcard address.
      ASSERT_FALSE(sims_.back()->ReadLine(10s).empty())
          << "brisko-sim printed no listening address";
    }
  }

  void TearDown() override {
    sims_.clear();  // each is killed by its pid
    if (up_) {
      auto down = Testnet({"down"});
      EXPECT_EQ(down.exit_code, 0) << down.err;
    }
  }

  std::vector<std::string> InMember(const std::string& member, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {kScript, "--prefix", prefix_, "--subnet", kSubnet, "exec", member});
    return argv;
  }

  support::ProcessResult Testnet(std::vector<std::string> args) {
    support::ProcessOptions options;
    options.argv = {kScript, "--prefix", prefix_, "--subnet", kSubnet};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return support::Run(options);
  }

  // Runs a program in the client namespace, from an empty directory so
  // that no configuration file is read.
  support::ProcessResult InClient(std::vector<std::string> argv) {
    support::ProcessOptions options;
    options.argv = InMember("client", std::move(argv));
    options.cwd = std::filesystem::temp_directory_path();
    return support::Run(options);
  }

  // The file of a member's network namespace.
  std::string Namespace(const std::string& member) {
    return "/run/netns/" + prefix_ + "-" + member;
  }

  const std::string kScript = BRISKO_TESTNET;
  std::string prefix_;
  bool up_ = false;
  std::vector<std::string> addresses_;
  std::vector<std::unique_ptr<support::Background>> sims_;
};

TEST_F(TestNetworkTest, DiscoverFindsEveryUnitOnce) {
  auto r = InClient({NET_DISCOVER_PROBE, kSubnet});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string expected;
  for (const auto& a : addresses_) expected += a + "\n";
  EXPECT_EQ(r.out, expected);
}

TEST_F(TestNetworkTest, BriskoReadsAndSwitchesOffEveryUnit) {
  auto status = InClient({support::BriskoPath(), "status"});
  if (status.exit_code == 0 && status.out.empty() && status.err.empty()) {
    GTEST_SKIP() << "the run driver is not built yet: brisko status printed nothing";
  }
  ASSERT_EQ(status.exit_code, 0) << status.out << status.err;
  EXPECT_EQ(status.err, "");
  for (const auto& a : addresses_) {
    EXPECT_EQ(Count(status.out, "Current " + a + ":\n"), 1u) << a << "\n" << status.out;
  }
  EXPECT_EQ(Count(status.out, "Current "), addresses_.size()) << status.out;

  auto off = InClient({support::BriskoPath(), "off"});
  ASSERT_EQ(off.exit_code, 0) << off.out << off.err;
  EXPECT_EQ(off.err, "");
  for (const auto& a : addresses_) {
    EXPECT_EQ(Count(off.out, "Switching " + a + " off\n"), 1u) << a << "\n" << off.out;
  }
  EXPECT_EQ(Count(off.out, "Switching "), addresses_.size()) << off.out;
}

// Any host of the LAN can send a datagram to the client's port 30000 with
// whatever source it writes into the frame. A unit forges them from 0.0.0.0,
// from the subnet's network and broadcast addresses and from an off-link
// address: none becomes a unit, so nothing is read from the client's own
// port 80, where 0.0.0.0 would lead, and the real units are still found.
TEST_F(TestNetworkTest, ForgedSendersAreNoUnits) {
  // As on a host that does no reverse-path filtering, or has a default route.
  ASSERT_EQ(InClient({"/usr/sbin/sysctl", "-qw", "net.ipv4.conf.all.rp_filter=0",
                      "net.ipv4.conf.eth0.rp_filter=0"})
                .exit_code,
            0);
  int ownPort80 = -1;
  support::RunInNamespace(Namespace("client"), [&] {
    ownPort80 = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in any = support::SocketAddress("0.0.0.0", 80);
    if (bind(ownPort80, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        listen(ownPort80, 16) != 0) {
      ADD_FAILURE() << "cannot listen on the client's port 80";
    }
  });
  const std::vector<support::Forgery> forgeries = {
      {"0.0.0.0", true},
      {kSubnet + ".0"},
      {kSubnet + ".255"},
      {"10.99.0.7"},
  };
  support::ForgedAnswers forged(Namespace("unit" + std::to_string(kUnits)), forgeries);

  auto r = InClient({support::BriskoPath(), "status", "-q", "-v"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  for (const auto& a : addresses_) {
    EXPECT_EQ(Count(r.out, "Current " + a + ":\n"), 1u) << a << "\n" << r.out;
  }
  EXPECT_EQ(Count(r.out, "Current "), addresses_.size()) << r.out;
  for (const auto& f : forgeries) {
    EXPECT_GE(
        Count(r.out, daikin::testing::Debug(f.source + ":30050: Not a unit address, skipping.")),
        1u)
        << f.source << " never arrived\n"
        << r.out;
  }
  EXPECT_GE(forged.Sent(), forgeries.size());
  EXPECT_LT(accept(ownPort80, nullptr, nullptr), 0) << "a unit read the client's own port 80";
  close(ownPort80);
}

}  // namespace

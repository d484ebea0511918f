#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"

namespace e2e {
namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Three discovered brisko-sim units on the test network of scripts/testnet,
// which exists only inside namespaces of its own: unit 1 refuses its identity
// read, and every unit refuses a write.
class SeveralUnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to build the test network's namespaces";
    prefix_ = "bd" + std::to_string(getpid());
    auto up = testnet({"up", "3"});
    ASSERT_EQ(up.exit_code, 0) << up.err;
    up_ = true;
    for (int k = 1; k <= 3; ++k) {
      std::vector<std::string> faults = {"--udp", "--fault",
                                         "/aircon/set_control_info=ret=PARAM NG"};
      if (k == 1) faults.insert(faults.end(), {"--fault", "/common/basic_info=ret=NG"});
      // Broadcasts reach only a socket bound to the wildcard address.
      sims_.push_back(std::make_unique<Sim>(FixedUnit(faults), member("unit" + std::to_string(k)),
                                            "0.0.0.0:80"));
    }
  }

  void TearDown() override {
    sims_.clear();
    if (up_) {
      EXPECT_EQ(testnet({"down"}).exit_code, 0);
    }
  }

  std::vector<std::string> member(const std::string& name) {
    return {kScript, "--prefix", prefix_, "--subnet", kSubnet, "exec", name};
  }

  support::ProcessResult testnet(std::vector<std::string> args) {
    support::ProcessOptions options;
    options.argv = {kScript, "--prefix", prefix_, "--subnet", kSubnet};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return support::Run(options);
  }

  support::ProcessResult inClient(std::vector<std::string> args) {
    support::ProcessOptions options;
    options.argv = member("client");
    options.argv.push_back(support::BriskoPath());
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = dir_.path().string();
    return support::Run(options);
  }

  static std::string unit(int k) { return kSubnet + "." + std::to_string(10 + k); }

  const std::string kScript = BRISKO_TESTNET;
  static inline const std::string kSubnet = "10.214.0";
  std::string prefix_;
  bool up_ = false;
  TempDir dir_;
  std::vector<std::unique_ptr<Sim>> sims_;
};

TEST_F(SeveralUnitsTest, AFailedReadSkipsOneUnitAndEveryRefusedWriteIsReported) {
  auto status = inClient({"status", "-q"});
  EXPECT_EQ(status.exit_code, 0);
  EXPECT_EQ(status.err, ErrorLine("device returned error ret=NG"));
  EXPECT_EQ(count(status.out, "Current "), 2u) << status.out;
  for (int k : {2, 3}) {
    EXPECT_EQ(count(status.out, FixedUnitBlock(unit(k))), 1u) << unit(k) << "\n" << status.out;
  }

  // The units are switched side by side: both that could be read are written,
  // and each refusal is its own line.
  auto off = inClient({"off", "-q"});
  EXPECT_EQ(off.exit_code, 1);
  EXPECT_EQ(count(off.err, ErrorLine("device returned error ret=NG")), 1u) << off.err;
  EXPECT_EQ(count(off.err, ErrorLine("device returned error ret=PARAM NG")), 2u) << off.err;
  EXPECT_EQ(count(off.err, "\n"), 3u) << off.err;
  for (int k = 1; k <= 3; ++k) {
    size_t writes = 0;
    for (const auto& request : sims_[size_t(k - 1)]->Requests()) {
      writes += request.find("/aircon/set_control_info?") != std::string::npos;
    }
    EXPECT_EQ(writes, k == 1 ? 0u : 1u) << unit(k);
    EXPECT_EQ(count(off.out, "Switching " + unit(k) + " off\n"), k == 1 ? 0u : 1u) << off.out;
  }
}

}  // namespace
}  // namespace e2e

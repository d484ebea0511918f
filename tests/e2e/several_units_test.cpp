#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/e2e/units.hpp"

namespace e2e {
namespace {

// Three discovered brisko-sim units on the test network of scripts/testnet,
// which exists only inside namespaces of its own: unit 1 refuses its identity
// read, and every unit refuses a write.
class SeveralUnitsTest : public SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    std::vector<std::vector<std::string>> units;
    for (int k = 1; k <= 3; ++k) {
      std::vector<std::string> faults = {"--fault", "/aircon/set_control_info=ret=PARAM NG"};
      if (k == 1) faults.insert(faults.end(), {"--fault", "/common/basic_info=ret=NG"});
      units.push_back(FixedUnit(faults));
    }
    ASSERT_NO_FATAL_FAILURE(StartUnits("bd", "10.214.0", units));
  }
};

TEST_F(SeveralUnitsTest, AFailedReadSkipsOneUnitAndEveryRefusedWriteIsReported) {
  auto status = InClient({"status", "-q"});
  EXPECT_EQ(status.exit_code, 1);
  EXPECT_EQ(status.err, ErrorLine(Unit(1) + ": device returned error ret=NG"));
  EXPECT_EQ(Count(status.out, "Current "), 2u) << status.out;
  for (int k : {2, 3}) {
    EXPECT_EQ(Count(status.out, FixedUnitBlock(Unit(k))), 1u) << Unit(k) << "\n" << status.out;
  }

  // The units are switched side by side: both that could be read are written,
  // and each refusal is its own line, naming its unit; no switching line for
  // a refused write.
  auto off = InClient({"off", "-q"});
  EXPECT_EQ(off.exit_code, 1);
  EXPECT_EQ(Count(off.err, ErrorLine(Unit(1) + ": device returned error ret=NG")), 1u) << off.err;
  for (int k : {2, 3}) {
    EXPECT_EQ(Count(off.err, ErrorLine(Unit(k) + ": device returned error ret=PARAM NG")), 1u)
        << off.err;
  }
  EXPECT_EQ(Count(off.err, "\n"), 3u) << off.err;
  for (int k = 1; k <= 3; ++k) {
    size_t writes = 0;
    for (const auto& request : sims_[size_t(k - 1)]->Requests()) {
      writes += request.find("/aircon/set_control_info?") != std::string::npos;
    }
    EXPECT_EQ(writes, k == 1 ? 0u : 1u) << Unit(k);
    EXPECT_EQ(Count(off.out, "Switching " + Unit(k) + " off\n"), 0u) << off.out;
  }
}

}  // namespace
}  // namespace e2e

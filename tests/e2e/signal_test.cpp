#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"

namespace e2e {
namespace {

// A unit that never answers: brisko waits on it until the signal comes.
TEST(SignalTest, SigintAndSigtermEndTheRunWithStatusZero) {
  struct Case {
    int signal;
    bool quiet;
  };
  const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGINT, true}, {SIGTERM, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(sigabbrev_np(c.signal)) + (c.quiet ? " quiet" : ""));
    Sim sim(FixedUnit({"--fault", "/aircon/get_sensor_info=hang"}));
    TempDir dir;
    std::vector<std::string> argv = {support::BriskoPath(), "status", "--address", sim.address()};
    if (c.quiet) argv.push_back("--quiet");
    support::ProcessOptions options;
    options.argv = argv;
    options.cwd = dir.path().string();
    support::Background brisko(options);
    ASSERT_TRUE(sim.AwaitRequest("/aircon/get_sensor_info"));
    brisko.Signal(c.signal);
    auto r = brisko.Wait();
    std::string expected =
        c.quiet ? "" : Intro() + InfoLine("Terminated via Signal. Shutting down...");
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.term_signal, 0);
  }
}

}  // namespace
}  // namespace e2e

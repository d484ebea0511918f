// brisko against units of the newer firmware (brisko-sim --protocol dsiot):
// alone on loopback, and beside a classic unit on the test network.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/with_address.hpp"

namespace e2e {
namespace {

std::vector<std::string> jsonUnit(std::vector<std::string> more = {}) {
  std::vector<std::string> options = {
      "--protocol", "dsiot", "--seed",  "5",
      "--name",     "Büro",  "--state", "pow=1&mode=3&stemp=24.5&f_rate=A&f_dir=3"};
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// The identity and control lines of a JSON unit's block; the readings that
// follow them move with the simulated climate.
std::string blockHead(const std::string& address, const std::string& control) {
  return "Current " + address +
         ":\nName: Büro\nType: RA\nFirmware Version: 2.8.0\nRevision: 4F2A9C1\n" + control;
}

const std::string kCoolControl =
    "Power: On\nMode: Cool\nSet temperature: 24.5\nSet humidity: N/A\nFan speed: Auto\n"
    "Fan louvre: Both\n";

size_t requestsFor(const std::vector<std::string>& requests, const std::string& line) {
  size_t n = 0;
  for (const std::string& request : requests) n += request.starts_with(line);
  return n;
}

TEST(JsonUnit, StatusShowsTheSameBlock) {
  TempDir dir;
  Sim sim(jsonUnit());
  auto status = Brisko({"status", "-q", "--address", sim.address()}, dir);
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.err, "");
  EXPECT_TRUE(status.out.starts_with(blockHead(sim.address(), kCoolControl))) << status.out;
  for (const char* label :
       {"\nInside temperature: ", "\nInside humidity: ", "\nOutside temperature: ",
        "\nPower consumption cooling: ", "\nPower consumption heating: "}) {
    EXPECT_EQ(Count(status.out, label), 1u) << label;
  }
  EXPECT_EQ(Count(status.out, "\n"), 17u) << status.out;
  EXPECT_TRUE(status.out.ends_with(" kWh\n\n")) << status.out;

  // The classic identity read once, then one POST for every record.
  auto requests = sim.Requests();
  EXPECT_EQ(requestsFor(requests, "GET /common/basic_info "), 1u);
  EXPECT_EQ(requestsFor(requests, "POST /dsiot/multireq "), 1u);
  EXPECT_EQ(requests.size(), 2u);
}

TEST(JsonUnit, OnAndOffSwitchItThroughTheSameOptions) {
  TempDir dir;
  Sim sim(jsonUnit());
  auto on = Brisko(
      {"on", "-q", "-a", sim.address(), "--temperature", "23", "--mode", "4", "--fan", "B"}, dir);
  EXPECT_EQ(on.exit_code, 0) << on.err;
  EXPECT_EQ(on.out, "Switching " + sim.address() + " on\n");
  auto heating = Brisko({"status", "-q", "-a", sim.address()}, dir);
  EXPECT_TRUE(heating.out.starts_with(blockHead(
      sim.address(),
      "Power: On\nMode: Heat\nSet temperature: 23.0\nSet humidity: N/A\nFan speed: Silent\n"
      "Fan louvre: Stopped\n")))
      << heating.out;

  auto off = Brisko({"off", "-q", "-a", sim.address()}, dir);
  EXPECT_EQ(off.exit_code, 0) << off.err;
  auto stopped = Brisko({"status", "-q", "-a", sim.address()}, dir);
  EXPECT_TRUE(stopped.out.starts_with(blockHead(
      sim.address(),
      "Power: Off\nMode: Heat\nSet temperature: 23.0\nSet humidity: N/A\nFan speed: Silent\n"
      "Fan louvre: Stopped\nInside temperature: ")))
      << stopped.out;
  // The outdoor unit reports nothing while the unit is off.
  EXPECT_EQ(Count(stopped.out, "\nOutside temperature: N/A\n"), 1u) << stopped.out;

  // Back in cool, the unit still holds cool's own target and fan.
  ASSERT_EQ(Brisko({"on", "-q", "-a", sim.address(), "--mode", "3"}, dir).exit_code, 0);
  auto cooling = Brisko({"status", "-q", "-a", sim.address()}, dir);
  EXPECT_TRUE(cooling.out.starts_with(blockHead(sim.address(), kCoolControl))) << cooling.out;
}

TEST(JsonUnit, RefusalsAreOneErrorLineAndEndTheSwitch) {
  struct Case {
    const char* name;
    std::vector<std::string> sim;
    std::vector<std::string> args;
    int exit_code;
    std::string error;  // ADDR for the unit's address
  };
  const Case cases[] = {
      {"no byte holds it",
       {},
       {"on", "--temperature", "64"},
       1,
       "ADDR: target temperature 64 is out of range: one byte of half degrees holds -64.0 to 63.5"},
      {"the unit's own range",
       {},
       {"on", "--temperature", "40"},
       1,
       "ADDR: device returned error rsc=4000 from /dsiot/edge/adr_0100.dgc_status"},
      {"the decoders' texts", {}, {"on", "--mode", "5"}, 1, "ADDR: unknown mode value: 5"},
      {"no interface at all",
       {"--fault", "/dsiot/multireq=status=404", "--fault", "/dsiot/multireq=body="},
       {"status"},
       1,
       "ADDR answers neither the classic, the JSON nor the AirBase interface: Get "
       "\"http://ADDR/common/basic_info\": 404 Not Found; Post \"http://ADDR/dsiot/multireq\": "
       "404 Not Found; Get \"http://ADDR/skyfi/common/basic_info\": 404 Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Sim sim(jsonUnit(c.sim));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-q", "-a", sim.address()});
    auto run = Brisko(args, dir);
    std::string error = support::WithAddress(c.error, sim.address());
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, ErrorLine(error));
  }
}

// One classic unit and one JSON unit on the test network.
class BothKindsTest : public SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    ASSERT_NO_FATAL_FAILURE(StartUnits("bj", "10.215.0", {FixedUnit(), jsonUnit()}));
  }
};

TEST_F(BothKindsTest, OneStatusFindsBothAndOneOffSwitchesBoth) {
  auto status = InClient({"status", "-q"});
  EXPECT_EQ(status.exit_code, 0);
  EXPECT_EQ(status.err, "");
  EXPECT_EQ(Count(status.out, "Current "), 2u) << status.out;
  EXPECT_EQ(Count(status.out, FixedUnitBlock(Unit(1))), 1u) << status.out;
  EXPECT_EQ(Count(status.out, blockHead(Unit(2), kCoolControl)), 1u) << status.out;

  auto off = InClient({"off", "-q"});
  EXPECT_EQ(off.exit_code, 0) << off.err;
  EXPECT_EQ(Count(off.out, "Switching "), 2u) << off.out;

  auto after = InClient({"status", "-q"});
  EXPECT_EQ(Count(after.out, "\nPower: Off\n"), 2u) << after.out;

  auto classic = sims_[0]->Requests();
  auto json = sims_[1]->Requests();
  EXPECT_EQ(requestsFor(classic, "POST "), 0u);
  EXPECT_EQ(requestsFor(classic, "GET /aircon/set_control_info?pow=0&"), 1u);
  EXPECT_EQ(requestsFor(json, "GET /aircon/"), 0u);
  EXPECT_EQ(requestsFor(json, "GET /common/basic_info "), 3u);
}

}  // namespace
}  // namespace e2e

// Switching a unit to another mode, against a simulated unit that keeps
// each mode's settings and refuses what real units refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace e2e {
namespace {

TEST(ModeChangeTest, WritesTheNewModesMemoryAndTheUnitTakesIt) {
  struct Case {
    std::string state;
    std::vector<std::string> options;
    std::string query, status;
  };
  // The simulator's memories: cool 24.0, heat 22.0, dehumidify M and 50,
  // auto 25.0 and AUTO; fan rate A and louvre 0 everywhere.
  const Case cases[] = {
      // In fan mode the unit reads stemp=-- and shum=--, which cool refuses.
      {"mode=6",
       {"--mode", "3"},
       "pow=1&mode=3&f_rate=A&f_dir=0&stemp=24.0&shum=0",
       "Mode: Cool\nSet temperature: 24.0\n"},
      {"mode=6",
       {"--mode", "2"},
       "pow=1&mode=2&f_rate=A&f_dir=0&stemp=M&shum=50",
       "Mode: Dehumidify\nSet temperature: N/A\nSet humidity: 50\n"},
      {"mode=2&shum=45",
       {"--mode", "7"},
       "pow=1&mode=7&f_rate=A&f_dir=0&stemp=25.0&shum=AUTO",
       "Mode: Auto (7)\nSet temperature: 25.0\n"},
      {"mode=4&f_rate=B",
       {"--mode", "3", "--temperature", "20", "--fan", "5"},
       "pow=1&mode=3&f_rate=5&f_dir=0&stemp=20.0&shum=0",
       "Mode: Cool\nSet temperature: 20.0\nSet humidity: 0\nFan speed: 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state + " to " + c.options[1]);
    Sim sim({"--state", "pow=0&" + c.state});
    TempDir dir;
    std::vector<std::string> args = {"on", "-q", "--address", sim.address()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r = Brisko(args, dir);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);

    auto status = Brisko({"status", "-q", "--address", sim.address()}, dir);
    EXPECT_NE(status.out.find("\nPower: On\n" + c.status), std::string::npos) << status.out;
    std::string set;
    for (const auto& line : sim.Requests()) {
      if (line.find("/aircon/set_control_info?") != std::string::npos) set = line;
    }
    EXPECT_NE(set.find("?" + c.query + " "), std::string::npos) << set;
  }
}

}  // namespace
}  // namespace e2e

// The scheduler in-process against a simulated unit on loopback: what a
// second consumer of the readings sees, and work handed to a unit's turn,
// as a publisher's commands will be.
#include "cmd/brisko/serve/scheduler.hpp"

#include "api/switch.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"

namespace serve {
namespace {

using std::chrono::milliseconds;

// What a sink is told, one line each.
class Recorder final : public ReadingsSink {
 public:
  void UnitRead(const KnownUnit& unit) override {
    std::string power = unit.last.ControlInfo ? unit.last.ControlInfo->Power.String() : "-";
    events.push_back("read " + unit.handle.Address + " " +
                     (unit.state == UnitState::kUp ? "up " + power : "down"));
  }
  void UnitLeft(const KnownUnit& unit) override { events.push_back("left " + unit.handle.Address); }
  std::vector<std::string> events;
};

// Runs the loop until done holds, for at most ten seconds.
bool runUntil(boost::asio::io_context& io, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) io.run_for(milliseconds(10));
  return done();
}

TEST(Scheduler, WorkRunsInTheUnitsTurnAndTheUnitIsReadRightAfter) {
  e2e::Sim sim(e2e::FixedUnit());
  boost::asio::io_context io(1);
  ScheduleSettings settings;
  settings.address = sim.address();
  settings.interval = std::chrono::hours(1);
  Scheduler scheduler(io.get_executor(), settings, std::make_unique<SecureUnits>(KeySettings{}));
  Recorder recorder;
  scheduler.AddSink(recorder);
  scheduler.Start();
  ASSERT_TRUE(runUntil(io, [&] { return recorder.events.size() == 1; }));
  EXPECT_EQ(recorder.events[0], "read " + sim.address() + " up On");

  // A command as a publisher hands it in: the library's one switch.
  auto switchOff = [](daikin::Daikin& unit) -> boost::asio::awaitable<daikin::Error> {
    // A named request: g++ 12 frees a braced temporary in a co_await
    // expression at the wrong address.
    daikin::SwitchRequest off{.Power = false};
    daikin::SwitchResult result = co_await daikin::Switch(unit, off);
    co_return result.Err;
  };
  std::vector<std::string> outcomes;
  auto done = [&outcomes](const daikin::Error& err) {
    outcomes.push_back(err ? err.Message() : "ok");
  };
  EXPECT_FALSE(scheduler.Submit("127.0.0.1:1", {switchOff, done}));
  ASSERT_TRUE(scheduler.Submit(sim.address(), {switchOff, done}));
  ASSERT_TRUE(runUntil(io, [&] { return recorder.events.size() == 2; }));
  EXPECT_EQ(outcomes, std::vector<std::string>{"ok"});
  EXPECT_EQ(recorder.events[1], "read " + sim.address() + " up Off");

  // The switch came between two whole reads, each in its order: it read
  // the control settings it writes back, and wrote them.
  std::vector<std::string> paths;
  for (const std::string& line : sim.Requests()) {
    paths.push_back(line.substr(line.find(' ') + 1,
                                line.find_first_of("? ", line.find(' ') + 1) - line.find(' ') - 1));
  }
  const std::vector<std::string> read = {"/common/basic_info", "/aircon/get_control_info",
                                         "/aircon/get_sensor_info", "/aircon/get_day_power_ex"};
  // This year's energy with the first read only: it is asked for at most
  // every 15 minutes.
  std::vector<std::string> want = read;
  want.push_back("/aircon/get_year_power_ex");
  want.insert(want.end(), {"/aircon/get_control_info", "/aircon/set_control_info"});
  want.insert(want.end(), read.begin(), read.end());
  EXPECT_EQ(paths, want);
}

}  // namespace
}  // namespace serve

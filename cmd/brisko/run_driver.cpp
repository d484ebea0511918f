#include "cmd/brisko/run_driver.hpp"

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "api/discovery/net.hpp"
#include "api/http.hpp"
#include "api/values/temperature.hpp"
#include "cmd/brisko/config.hpp"
#include "cmd/brisko/settings.hpp"
#include "cmd/brisko/signal_watcher.hpp"
#include "cmd/brisko/unit_error.hpp"
#include "cmd/brisko/version.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/loop/task_group.hpp"
#include "pkg/text/quote.hpp"

namespace {

namespace asio = boost::asio;

// One run over the units, on the event loop: every unit's turn starts as
// soon as the unit is known (the one of --address at once, the others as
// discovery finds them) and they all go on side by side.
class UnitRun {
 public:
  UnitRun(int action, const Settings& settings, daikin::DaikinNetwork& network,
          const asio::any_io_executor& executor)
      : action_(action), settings_(settings), network_(network), turns_(executor) {}

  asio::awaitable<void> Run() {
    for (auto& entry : network_.Devices) start(entry.second);
    network_.OnFound = [this](daikin::Daikin& unit) { start(unit); };
    if (auto err = co_await network_.Discover()) logger::Fatalf("Discover Error: {}", err);
    if (network_.Devices.empty()) {
      // Not an informative line: a script must see that nothing was done.
      logger::Warnf("No unit answered discovery.");
      failed_ = true;
    }
    co_await turns_.Wait();
    if (turns_.Failure()) failed_ = true;
  }

  int ExitStatus() const { return failed_ ? 1 : 0; }

 private:
  // After a failed switch no unit is started; those under way finish.
  void start(daikin::Daikin& unit) {
    if (switchFailed_) return;
    if (settings_.Verbose) {
      unit.Retries.onRetry = [address = unit.Address](const daikin::Error& failure,
                                                      std::chrono::milliseconds pause) {
        logger::Debugf("{}; trying again in {} ms", UnitError(address, failure.Message()),
                       pause.count());
      };
    }
    turns_.Spawn(turn(unit));
  }

  asio::awaitable<void> turn(daikin::Daikin& unit) {
    TurnOutcome outcome = co_await takeTurn(action_, unit, settings_);
    if (outcome != TurnOutcome::kDone) failed_ = true;
    if (outcome == TurnOutcome::kSwitchFailed) switchFailed_ = true;
  }

  const int action_;
  const Settings& settings_;
  daikin::DaikinNetwork& network_;
  loop::TaskGroup turns_;
  bool failed_ = false;
  bool switchFailed_ = false;
};

// The loop the run ran on. Its destructor joins the resolver's thread, which
// waits for a name lookup that was given up at its deadline: a process about
// to end leaves such a loop be rather than wait.
// Kept where it stays reachable, so that a leak checker sees no leak.
asio::io_context* abandoned = nullptr;

void release(std::unique_ptr<asio::io_context> io) {
  if (daikin::http::LookupsStillRunning() > 0) abandoned = io.release();
}

// Units take whole and half degrees and ignore other targets: one line,
// for the whole run, when --temperature is neither.
void noteRoundedTarget(int action, const Settings& s) {
  if (action != kPowerOn || s.newTemperature.empty() || s.Quiet) return;
  daikin::Temperature target;
  bool rounded = false;
  if (target.Set(s.newTemperature, rounded) || !rounded) return;
  logger::Infof("Temperature {} written as {}: units take whole and half degrees\n",
                s.newTemperature, target.String());
}

int runUnits(int action, const Settings& s) {
  auto io = std::make_unique<asio::io_context>(1);
  int status = 0;
  {
    auto [network, netErr] =
        daikin::NewNetwork({daikin::DebugOption(s.Verbose), daikin::AddressOption(s.address)});
    if (netErr) logger::Fatalf("Error: {}", netErr);
    UnitRun run(action, s, *network, io->get_executor());
    asio::co_spawn(*io, run.Run(), [&](std::exception_ptr e) {
      if (e) status = 1;
      // What is left on the loop is a lookup given up at its deadline.
      io->stop();
    });
    io->run();
    status = std::max(status, run.ExitStatus());
  }
  release(std::move(io));
  return status;
}

}  // namespace

int runBriskoCmd(int action) {
  Settings& s = settings();
  if (!s.Quiet) logger::Infof("Read yaml config {}\n", text::Quote(s.configFile));
  auto [fileAddress, configErr] = read_yaml_config(
      s.configFile, s.configFileGiven ? ConfigPresence::kRequired : ConfigPresence::kOptional);
  if (configErr) logger::Fatalf("Could not load config: {}", configErr);
  if (s.address.empty() && !fileAddress.empty()) s.address = fileAddress;
  if (!s.Quiet) logger::Infof("Brisko {}\n", kVersion);

  noteRoundedTarget(action, s);

  StartSignalWatcher(s.Quiet);
  return runUnits(action, s);
}

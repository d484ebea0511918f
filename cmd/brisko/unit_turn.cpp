#include "cmd/brisko/unit_turn.hpp"

#include <fmt/format.h>

#include <cstring>
#include <string>

#include "cmd/brisko/output.hpp"
#include "pkg/logger/logger.hpp"

namespace {

namespace asio = boost::asio;

// A switch writes back what it read of these two.
constexpr daikin::RecordSet kSwitchReads{.Identity = true, .Control = true};

// A status text or switching line that cannot be written is a failure of the
// run, not a silent loss.
bool print(const std::string& address, const std::string& text) {
  int err = output::Print(1, text);
  if (err == 0) return true;
  logger::Error(fmt::format("Could not write output for {}: write /dev/stdout: {}", address,
                            std::strerror(err)));
  return false;
}

asio::awaitable<TurnOutcome> showStatus(daikin::Daikin& unit) {
  if (auto err = co_await unit.Read(daikin::RecordSet::All())) {
    logger::Error(err);
    co_return TurnOutcome::kDone;
  }
  bool printed = print(unit.Address, fmt::format("Current {}:\n{}\n", unit.Address, unit.String()));
  co_return printed ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

daikin::Error applyChanges(int action, daikin::ControlInfo& control, const Settings& s) {
  if (action == kPowerOff) {
    control.Power.value = 0;
    return {};
  }
  control.Power.value = 1;
  bool rounded = false;
  if (auto err = control.Apply({s.newTemperature, s.newMode, s.newFan}, rounded)) return err;
  if (rounded && !s.Quiet) {
    logger::Infof("Temperature {} written as {}: units take whole and half degrees\n",
                  s.newTemperature, control.Temperature.String());
  }
  return {};
}

asio::awaitable<TurnOutcome> switchUnit(int action, daikin::Daikin& unit, const Settings& s) {
  if (auto err = co_await unit.Read(kSwitchReads)) {
    logger::Error(err);
    co_return TurnOutcome::kFailed;
  }
  bool on = action == kPowerOn;
  bool printed =
      print(unit.Address, fmt::format("Switching {} {}\n", unit.Address, on ? "on" : "off"));
  daikin::Error err = applyChanges(action, *unit.ControlInfo, s);
  if (!err) err = co_await unit.SetControlInfo();
  if (err) {
    logger::Error(err);
    co_return TurnOutcome::kSwitchFailed;
  }
  co_return printed ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

}  // namespace

asio::awaitable<TurnOutcome> takeTurn(int action, daikin::Daikin& unit, const Settings& settings) {
  TurnOutcome outcome;
  if (action == kStatus) {
    outcome = co_await showStatus(unit);
  } else {
    outcome = co_await switchUnit(action, unit, settings);
  }
  unit.CloseConnection();
  co_return outcome;
}

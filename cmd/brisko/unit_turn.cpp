#include "cmd/brisko/unit_turn.hpp"

#include <fmt/format.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmd/brisko/output.hpp"
#include "cmd/brisko/unit_error.hpp"
#include "pkg/logger/logger.hpp"

namespace {

namespace asio = boost::asio;

// A switch writes back what it read of these two.
constexpr daikin::RecordSet kSwitchReads{.Identity = true, .Control = true};

// One error line, naming the unit.
void reportFailure(const daikin::Daikin& unit, const daikin::Error& err) {
  logger::Error(UnitError(unit.Address, err.Message()));
}

// A status text or switching line that cannot be written is a failure of the
// run, not a silent loss.
bool print(const std::string& address, const std::vector<std::string>& lines) {
  int err = output::Print(1, lines);
  if (err == 0) return true;
  logger::Error(fmt::format("Could not write output for {}: write /dev/stdout: {}", address,
                            std::strerror(err)));
  return false;
}

asio::awaitable<TurnOutcome> showStatus(daikin::Daikin& unit) {
  if (auto err = co_await unit.Read(daikin::RecordSet::All())) {
    reportFailure(unit, err);
    co_return TurnOutcome::kFailed;
  }
  // "Current ADDR:", the unit's lines, an empty line.
  std::vector<std::string> block = {fmt::format("Current {}:", unit.Address)};
  for (std::string& line : unit.Lines()) block.push_back(std::move(line));
  block.emplace_back();
  bool printed = print(unit.Address, block);
  co_return printed ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

daikin::Error applyChanges(int action, daikin::ControlInfo& control, const Settings& s) {
  if (action == kPowerOff) {
    control.Power.value = 0;
    return {};
  }
  control.Power.value = 1;
  return control.Apply({s.newTemperature, s.newMode, s.newFan});
}

asio::awaitable<TurnOutcome> switchUnit(int action, daikin::Daikin& unit, const Settings& s) {
  if (auto err = co_await unit.Read(kSwitchReads)) {
    reportFailure(unit, err);
    co_return TurnOutcome::kFailed;
  }
  daikin::Error err = applyChanges(action, *unit.ControlInfo, s);
  if (!err) err = co_await unit.SetControlInfo();
  if (err) {
    reportFailure(unit, err);
    co_return TurnOutcome::kSwitchFailed;
  }
  // Written once the unit has confirmed the write: the lines name exactly
  // the units that were switched.
  bool on = action == kPowerOn;
  bool printed =
      print(unit.Address, {fmt::format("Switching {} {}", unit.Address, on ? "on" : "off")});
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

#include "cmd/brisko/unit_turn.hpp"

#include <fmt/format.h>

#include <cstring>
#include <optional>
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

// Puts the options into the control record, once the unit is known to take
// what they ask besides it; `features` keeps what is left to write after it.
asio::awaitable<daikin::Error> applyOptions(int action, daikin::Daikin& unit, const Settings& s,
                                            daikin::FeatureSettings& features) {
  daikin::ControlInfo& control = *unit.ControlInfo;
  if (action == kPowerOff) {
    control.Power.value = 0;
    co_return daikin::Error();
  }
  control.Power.value = 1;
  if (auto err = control.Apply({s.newTemperature, s.newMode, s.newFan})) co_return err;
  features = s.features;
  if (auto err = co_await unit.FitFeatures(features)) co_return err;
  if (features.Swing) control.SetSwing(*features.Swing);
  co_return daikin::Error();
}

// What is set by requests of its own once the unit runs: the special modes,
// then demand control. The first failure ends them.
asio::awaitable<daikin::Error> writeFollowUps(daikin::Daikin& unit,
                                              const daikin::FeatureSettings& features) {
  for (daikin::SpecialMode mode : daikin::kSpecialModes) {
    std::optional<bool> on = features.Of(mode);
    if (!on) continue;
    if (auto err = co_await unit.SetSpecialMode(mode, *on)) {
      co_return daikin::Error::New(
          fmt::format("could not set {} {}: {}", daikin::NameOf(mode), *on ? "on" : "off", err));
    }
  }
  if (!features.DemandCap) co_return daikin::Error();
  int cap = *features.DemandCap;
  if (auto err = co_await unit.SetDemandControl(cap)) {
    co_return daikin::Error::New(
        fmt::format("could not set demand {}: {}", cap == 0 ? "off" : std::to_string(cap), err));
  }
  co_return daikin::Error();
}

asio::awaitable<TurnOutcome> switchUnit(int action, daikin::Daikin& unit, const Settings& s) {
  if (auto err = co_await unit.Read(kSwitchReads)) {
    reportFailure(unit, err);
    co_return TurnOutcome::kFailed;
  }
  daikin::FeatureSettings features;
  daikin::Error err = co_await applyOptions(action, unit, s, features);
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
  if (auto followUp = co_await writeFollowUps(unit, features)) {
    reportFailure(unit, followUp);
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

#include "cmd/brisko/unit_turn.hpp"

#include <fmt/format.h>

#include "cmd/brisko/unit_error.hpp"
#include "cmd/brisko/unit_name.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/quote.hpp"

namespace {

namespace asio = boost::asio;

// A switch writes back what it read of these two.
constexpr daikin::RecordSet kSwitchReads{.Identity = true, .Control = true};

// What the action reads, less the identity when the name check has read it.
daikin::RecordSet readsOf(int action, bool identityRead) {
  daikin::RecordSet wanted = action == kStatus ? daikin::RecordSet::All() : kSwitchReads;
  if (identityRead) wanted.Identity = false;
  return wanted;
}

void reportFailure(Report& report, const daikin::Daikin& unit, const daikin::Error& err) {
  report.Failed(unit, UnitError(unit.Address, err.Message()));
}

// The name check: the unit's identity, read anew, against the name asked for.
asio::awaitable<TurnOutcome> checkName(daikin::Daikin& unit, const Settings& s, Report& report) {
  if (auto err = co_await unit.Read({.Identity = true})) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kFailed;
  }
  const std::string& name = unit.BasicInfo->Name.value;
  if (SameName(s.name, name)) co_return TurnOutcome::kDone;
  std::string other =
      fmt::format("the unit is named {}, not {}", text::Quote(name), text::Quote(s.name));
  // The unit given by address is the one meant: another name is an error.
  if (!s.address.empty()) {
    report.Failed(unit, UnitError(unit.Address, other));
    co_return TurnOutcome::kFailed;
  }
  if (s.Verbose) logger::Debugf("{}; left alone", UnitError(unit.Address, other));
  co_return TurnOutcome::kOtherName;
}

daikin::Error applyChanges(int action, daikin::ControlInfo& control, const Settings& s) {
  if (action == kPowerOff) {
    control.Power.value = 0;
    return {};
  }
  control.Power.value = 1;
  return control.Apply({s.newTemperature, s.newMode, s.newFan});
}

asio::awaitable<TurnOutcome> showStatus(daikin::Daikin& unit, bool identityRead, Report& report) {
  if (auto err = co_await unit.Read(readsOf(kStatus, identityRead))) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kFailed;
  }
  co_return report.Read(unit) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

asio::awaitable<TurnOutcome> switchUnit(int action, daikin::Daikin& unit, bool identityRead,
                                        const Settings& s, Report& report) {
  if (auto err = co_await unit.Read(readsOf(action, identityRead))) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kFailed;
  }
  daikin::Error err = applyChanges(action, *unit.ControlInfo, s);
  if (!err) err = co_await unit.SetControlInfo();
  if (err) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kSwitchFailed;
  }
  // Told once the unit has confirmed the write: the output names exactly
  // the units that were switched.
  co_return report.Switched(unit, action == kPowerOn) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

asio::awaitable<TurnOutcome> actOn(int action, daikin::Daikin& unit, const Settings& s,
                                   Report& report) {
  bool identityRead = false;
  if (!s.name.empty()) {
    TurnOutcome named = co_await checkName(unit, s, report);
    if (named != TurnOutcome::kDone) co_return named;
    identityRead = true;
  }
  if (action == kStatus) co_return co_await showStatus(unit, identityRead, report);
  co_return co_await switchUnit(action, unit, identityRead, s, report);
}

}  // namespace

asio::awaitable<TurnOutcome> takeTurn(int action, daikin::Daikin& unit, const Settings& settings,
                                      Report& report) {
  TurnOutcome outcome = co_await actOn(action, unit, settings, report);
  // A watch keeps the connection for the next round, where the unit keeps
  // it alive.
  if (!settings.watch) unit.CloseConnection();
  co_return outcome;
}

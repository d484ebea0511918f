#include "cmd/brisko/unit_turn.hpp"

#include <fmt/format.h>

#include "cmd/brisko/unit_error.hpp"
#include "cmd/brisko/unit_name.hpp"
#include "cmd/brisko/zone_choice.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/quote.hpp"

namespace {

namespace asio = boost::asio;

// What the action reads, less the identity when the name check has read it.
// A switch reads what it writes back: the identity and the control
// settings, and the zones where --zone names some; `off --zone` writes the
// zones alone.
daikin::RecordSet readsOf(int action, bool identityRead, bool zoned) {
  daikin::RecordSet wanted = daikin::RecordSet::All();
  if (action != kStatus) {
    wanted = {.Identity = true, .Control = action == kPowerOn || !zoned, .Zones = zoned};
  }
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
  if (auto err = co_await unit.Read(readsOf(kStatus, identityRead, false))) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kFailed;
  }
  co_return report.Read(unit) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

// With two writes, a failure says which one failed.
daikin::Error naming(std::string_view write, bool zoned, daikin::Error err) {
  if (!err || !zoned) return err;
  return daikin::Error::New(fmt::format("{} write failed: {}", write, err));
}

asio::awaitable<TurnOutcome> writeControl(int action, daikin::Daikin& unit, const Settings& s,
                                          Report& report) {
  daikin::Error err = applyChanges(action, *unit.ControlInfo, s);
  if (!err) err = naming("control", !s.zones.empty(), co_await unit.SetControlInfo());
  if (err) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kSwitchFailed;
  }
  // Told once the unit has confirmed the write: the output names exactly
  // the units that were switched.
  co_return report.Switched(unit, action == kPowerOn) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

// `on --zone` opens the zones named, `off --zone` closes them.
asio::awaitable<TurnOutcome> writeZones(int action, daikin::Daikin& unit,
                                        const std::vector<daikin::airbase::Zone*>& zones,
                                        Report& report) {
  bool on = action == kPowerOn;
  for (daikin::airbase::Zone* zone : zones) zone->On = on;
  if (auto err = naming("zone", true, co_await unit.SetZones())) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kSwitchFailed;
  }
  co_return report.ZonesSwitched(unit, zones, on) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

asio::awaitable<TurnOutcome> switchUnit(int action, daikin::Daikin& unit, bool identityRead,
                                        const Settings& s, Report& report, ZoneChoice& zoneChoice) {
  const bool zoned = zoneChoice.Wanted();
  if (auto err = co_await unit.Read(readsOf(action, identityRead, zoned))) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kFailed;
  }
  ZoneChoice::Picked picked;
  if (zoned) {
    picked = zoneChoice.Pick(unit);
    if (picked.err) {
      reportFailure(report, unit, picked.err);
      co_return TurnOutcome::kSwitchFailed;
    }
    if (picked.zones.empty()) {
      if (s.Verbose) {
        logger::Debugf("{}: no zone named {}, left alone", unit.Address, zoneChoice.Quoted());
      }
      co_return TurnOutcome::kDone;
    }
  }
  if (action == kPowerOn || !zoned) {
    TurnOutcome outcome = co_await writeControl(action, unit, s, report);
    if (outcome != TurnOutcome::kDone || !zoned) co_return outcome;
  }
  co_return co_await writeZones(action, unit, picked.zones, report);
}

asio::awaitable<TurnOutcome> actOn(int action, daikin::Daikin& unit, const Settings& s,
                                   Report& report, ZoneChoice& zones) {
  bool identityRead = false;
  if (!s.name.empty()) {
    TurnOutcome named = co_await checkName(unit, s, report);
    if (named != TurnOutcome::kDone) co_return named;
    identityRead = true;
  }
  if (action == kStatus) co_return co_await showStatus(unit, identityRead, report);
  co_return co_await switchUnit(action, unit, identityRead, s, report, zones);
}

}  // namespace

asio::awaitable<TurnOutcome> takeTurn(int action, daikin::Daikin& unit, const Settings& settings,
                                      Report& report, ZoneChoice& zones) {
  TurnOutcome outcome = co_await actOn(action, unit, settings, report, zones);
  // A watch keeps the connection for the next round, where the unit keeps
  // it alive.
  if (!settings.watch) unit.CloseConnection();
  co_return outcome;
}

#include "cmd/brisko/run/unit_turn.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "cmd/brisko/run/clock_turn.hpp"
#include "cmd/brisko/run/unit_error.hpp"
#include "cmd/brisko/run/unit_name.hpp"
#include "cmd/brisko/run/zone_choice.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/quote.hpp"

namespace {

namespace asio = boost::asio;

// What the action reads, less the identity when the name check has read it.
// A switch reads what it writes back: the identity and the control
// settings, and the zones where --zone names some; `off --zone` writes the
// zones alone.
daikin::RecordSet readsOf(Action action, bool identityRead, bool zoned) {
  daikin::RecordSet wanted = daikin::RecordSet::All();
  if (action != Action::kStatus) {
    wanted = {.Identity = true, .Control = action == Action::kPowerOn || !zoned, .Zones = zoned};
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
  std::string other = OtherName(name, s.name);
  // The unit given by address is the one meant: another name is an error.
  if (!s.address.empty()) {
    report.Failed(unit, UnitError(unit.Address, other));
    co_return TurnOutcome::kFailed;
  }
  if (s.Verbose) logger::Debugf("{}; left alone", UnitError(unit.Address, other));
  co_return TurnOutcome::kOtherName;
}

// Puts the options into the control record, once the unit is known to take
// what they ask besides it; `features` keeps what is left to write after it.
asio::awaitable<daikin::Error> applyOptions(Action action, daikin::Daikin& unit, const Settings& s,
                                            daikin::FeatureSettings& features) {
  daikin::ControlInfo& control = *unit.ControlInfo;
  if (action == Action::kPowerOff) {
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
// then demand control, each into `written` once the unit confirmed it. The
// first failure ends them.
asio::awaitable<daikin::Error> writeFollowUps(daikin::Daikin& unit,
                                              const daikin::FeatureSettings& features,
                                              daikin::FeatureSettings& written) {
  for (daikin::SpecialMode mode : daikin::kSpecialModes) {
    std::optional<bool> on = features.Of(mode);
    if (!on) continue;
    if (auto err = co_await unit.SetSpecialMode(mode, *on)) {
      co_return daikin::Error::New(
          fmt::format("could not set {} {}: {}", daikin::NameOf(mode), *on ? "on" : "off", err));
    }
    written.Of(mode) = on;
  }
  if (!features.DemandCap) co_return daikin::Error();
  int cap = *features.DemandCap;
  if (auto err = co_await unit.SetDemandControl(cap)) {
    co_return daikin::Error::New(
        fmt::format("could not set demand {}: {}", cap == 0 ? "off" : std::to_string(cap), err));
  }
  written.DemandCap = cap;
  co_return daikin::Error();
}

// A unit that keeps no energy figures is read all the same: its block says
// N/A, and a warning line why.
asio::awaitable<TurnOutcome> showStatus(daikin::Daikin& unit, bool identityRead, Report& report) {
  if (auto err = co_await unit.Read(readsOf(Action::kStatus, identityRead, false))) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kFailed;
  }
  if (unit.PowerInfo && unit.PowerInfo->Withheld) co_await warnOfWithheldEnergy(unit);
  co_return report.Read(unit) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

// With two writes, a failure says which one failed.
daikin::Error naming(std::string_view write, bool zoned, daikin::Error err) {
  if (!err || !zoned) return err;
  return daikin::Error::New(fmt::format("{} write failed: {}", write, err));
}

// The control write and what follows it once the unit runs: the options,
// the write, its switching line, then the special modes and demand control.
asio::awaitable<TurnOutcome> writeControl(Action action, daikin::Daikin& unit, const Settings& s,
                                          Report& report) {
  daikin::FeatureSettings features;
  daikin::Error err = co_await applyOptions(action, unit, s, features);
  if (!err) err = naming("control", !s.zones.empty(), co_await unit.SetControlInfo());
  if (err) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kSwitchFailed;
  }
  // Told once the unit has confirmed the write: the output names exactly
  // the units that were switched.
  bool told = report.Switched(unit, action == Action::kPowerOn);
  daikin::FeatureSettings written;
  daikin::Error followUp = co_await writeFollowUps(unit, features, written);
  std::string error = followUp ? UnitError(unit.Address, followUp.Message()) : "";
  told = report.FollowedUp(unit, written, error) && told;
  if (followUp) co_return TurnOutcome::kSwitchFailed;
  co_return told ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

// `on --zone` opens the zones named, `off --zone` closes them.
asio::awaitable<TurnOutcome> writeZones(Action action, daikin::Daikin& unit,
                                        const std::vector<daikin::airbase::Zone*>& zones,
                                        Report& report) {
  bool on = action == Action::kPowerOn;
  for (daikin::airbase::Zone* zone : zones) zone->On = on;
  if (auto err = naming("zone", true, co_await unit.SetZones())) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kSwitchFailed;
  }
  co_return report.ZonesSwitched(unit, zones, on) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

asio::awaitable<TurnOutcome> switchUnit(Action action, daikin::Daikin& unit, bool identityRead,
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
  if (action == Action::kPowerOn || !zoned) {
    TurnOutcome outcome = co_await writeControl(action, unit, s, report);
    if (outcome != TurnOutcome::kDone || !zoned) co_return outcome;
  }
  co_return co_await writeZones(action, unit, picked.zones, report);
}

asio::awaitable<TurnOutcome> actOn(Action action, daikin::Daikin& unit, const Settings& s,
                                   Report& report, ZoneChoice& zones) {
  bool identityRead = false;
  if (!s.name.empty()) {
    TurnOutcome named = co_await checkName(unit, s, report);
    if (named != TurnOutcome::kDone) co_return named;
    identityRead = true;
  }
  if (action == Action::kStatus) co_return co_await showStatus(unit, identityRead, report);
  if (action == Action::kClock) co_return co_await setClockOf(unit, identityRead, s, report);
  co_return co_await switchUnit(action, unit, identityRead, s, report, zones);
}

}  // namespace

asio::awaitable<TurnOutcome> takeTurn(Action action, daikin::Daikin& unit, const Settings& settings,
                                      Report& report, ZoneChoice& zones) {
  TurnOutcome outcome = co_await actOn(action, unit, settings, report, zones);
  // A watch keeps the connection for the next round, where the unit keeps
  // it alive.
  if (!settings.watch) unit.CloseConnection();
  co_return outcome;
}

#include "cmd/brisko/run/unit_turn.hpp"

#include <string>

#include "api/switch.hpp"
#include "cmd/brisko/output/history_view.hpp"
#include "cmd/brisko/run/clock_turn.hpp"
#include "cmd/brisko/run/unit_error.hpp"
#include "cmd/brisko/run/unit_name.hpp"
#include "cmd/brisko/run/zone_choice.hpp"
#include "pkg/logger/logger.hpp"

namespace {

namespace asio = boost::asio;

// What status reads, less the identity when the name check has read it.
daikin::RecordSet statusReads(bool identityRead) {
  daikin::RecordSet wanted = daikin::RecordSet::All();
  if (identityRead) wanted.Identity = false;
  return wanted;
}

void reportFailure(Report& report, const daikin::Daikin& unit, const daikin::Error& err) {
  report.Failed(unit, UnitError(unit.Address, err));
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

// This year's energy, for the formats that carry it: read apart, so that a
// unit whose year reply fails is read all the same, without it, and a
// warning line says why.
asio::awaitable<void> readThisYear(daikin::Daikin& unit) {
  unit.EnergyHistory.reset();
  if (auto err = co_await unit.Read({.History = daikin::HistorySpan::kYear})) {
    unit.EnergyHistory.reset();
    logger::Warnf("{} (this year's energy left out)", UnitError(unit.Address, err));
  }
}

// The block of a unit whose status read ended with err. A unit that keeps
// no energy figures is read all the same: its block says N/A, and a
// warning line why.
asio::awaitable<TurnOutcome> showStatus(daikin::Daikin& unit, const daikin::Error& err,
                                        bool thisYear, Report& report) {
  if (err) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kFailed;
  }
  if (unit.PowerInfo && unit.PowerInfo->Withheld) co_await warnOfWithheldEnergy(unit);
  if (thisYear) co_await readThisYear(unit);
  co_return report.Read(unit) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

// The unit's history, with its identity for the heading; a unit that gives
// none is one warning line why, and no failure.
asio::awaitable<TurnOutcome> showEnergy(daikin::Daikin& unit, bool identityRead, Report& report) {
  daikin::RecordSet wanted{.Identity = !identityRead, .History = daikin::HistorySpan::kAll};
  if (auto err = co_await unit.Read(wanted)) {
    reportFailure(report, unit, err);
    co_return TurnOutcome::kFailed;
  }
  if (std::string why = WhyNoHistory(unit); !why.empty()) {
    logger::Warnf("{}: {}", unit.Address, why);
  }
  co_return report.Energy(unit) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

// What the action asks of the unit. `on` switches the unit on with the
// options, and opens the zones --zone names; `off` switches it off, or,
// with --zone, closes those zones and leaves the rest alone. A unit given
// by address must have every zone named; one found by discovery is
// switched in those it has, and left alone without any.
daikin::SwitchRequest requestOf(Action action, const Settings& s, bool byAddress) {
  const bool on = action == Action::kPowerOn;
  daikin::SwitchRequest request;
  for (const std::string& name : s.zones) request.Zones.push_back({name, on});
  request.IfZoneMissing = byAddress ? daikin::ZoneMiss::kRefuse : daikin::ZoneMiss::kSkip;
  if (!on) {
    if (s.zones.empty()) request.Power = false;
    return request;
  }
  request.Power = true;
  request.Temperature = s.newTemperature;
  request.Mode = s.newMode;
  request.Fan = s.newFan;
  request.Features = s.features;
  return request;
}

// Tells report what the switch did, in the order the unit confirmed it:
// the switching line, then what followed it, then the zones.
TurnOutcome reportSwitch(Action action, const daikin::Daikin& unit,
                         const daikin::SwitchResult& result, Report& report) {
  using Step = daikin::SwitchStep;
  const bool on = action == Action::kPowerOn;
  if (result.Step == Step::kRead) {
    reportFailure(report, unit, result.Err);
    return TurnOutcome::kFailed;
  }
  bool told = true;
  if (result.ControlWritten) {
    told = report.Switched(unit, on);
    std::string error = result.Step == Step::kFollowUp ? UnitError(unit.Address, result.Err) : "";
    told = report.FollowedUp(unit, result.FollowUps, error) && told;
  }
  if (result.Step == Step::kFollowUp) return TurnOutcome::kSwitchFailed;
  if (result.Step != Step::kDone) {
    reportFailure(report, unit, result.Err);
    return TurnOutcome::kSwitchFailed;
  }
  if (!result.ZonesWritten.empty()) {
    told = report.ZonesSwitched(unit, result.ZonesWritten, on) && told;
  }
  return told ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

asio::awaitable<TurnOutcome> switchUnit(Action action, daikin::Daikin& unit, const Settings& s,
                                        Report& report, ZoneChoice& zones) {
  daikin::SwitchResult result =
      co_await daikin::Switch(unit, requestOf(action, s, !s.address.empty()));
  zones.Tally(result.ZonesNamed);
  if (result.LeftAlone) {
    if (s.Verbose) logger::Debugf("{}: no zone named {}, left alone", unit.Address, zones.Quoted());
    co_return TurnOutcome::kDone;
  }
  co_return reportSwitch(action, unit, result, report);
}

// The actions besides status, after the name check: their coroutines, with
// no frame of this call around them.
asio::awaitable<TurnOutcome> actOn(Action action, daikin::Daikin& unit, bool identityRead,
                                   const Settings& s, Report& report, ZoneChoice& zones) {
  if (action == Action::kEnergy) return showEnergy(unit, identityRead, report);
  if (action == Action::kClock) return setClockOf(unit, identityRead, s, report);
  return switchUnit(action, unit, s, report, zones);
}

}  // namespace

asio::awaitable<TurnOutcome> takeTurn(Action action, daikin::Daikin& unit, const Settings& s,
                                      Report& report, ZoneChoice& zones) {
  TurnOutcome outcome = TurnOutcome::kDone;
  bool identityRead = false;
  if (!s.name.empty()) {
    outcome = co_await checkName(unit, s, report);
    identityRead = true;
  }
  if (outcome == TurnOutcome::kDone && action == Action::kStatus) {
    // Read in this frame rather than one below it: every unit of a run
    // waits here at once.
    daikin::Error err = co_await unit.Read(statusReads(identityRead));
    outcome = co_await showStatus(unit, err, s.output->thisYear, report);
  } else if (outcome == TurnOutcome::kDone) {
    outcome = co_await actOn(action, unit, identityRead, s, report, zones);
  }
  // A watch keeps the connection for the next round, where the unit keeps
  // it alive.
  if (!s.watch) unit.CloseConnection();
  co_return outcome;
}

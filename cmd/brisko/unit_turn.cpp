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

// A switch reads what it writes back: the identity and the control
// settings, and the zones where --zone names some. `off --zone` writes the
// zones alone.
daikin::RecordSet switchReads(int action, bool zoned) {
  return {.Identity = true, .Control = action == kPowerOn || !zoned, .Zones = zoned};
}

daikin::Error applyChanges(int action, daikin::ControlInfo& control, const Settings& s) {
  if (action == kPowerOff) {
    control.Power.value = 0;
    return {};
  }
  control.Power.value = 1;
  return control.Apply({s.newTemperature, s.newMode, s.newFan});
}

// With two writes, a failure says which one failed.
daikin::Error naming(std::string_view write, bool zoned, daikin::Error err) {
  if (!err || !zoned) return err;
  return daikin::Error::New(fmt::format("{} write failed: {}", write, err));
}

asio::awaitable<TurnOutcome> writeControl(int action, daikin::Daikin& unit, const Settings& s) {
  daikin::Error err = applyChanges(action, *unit.ControlInfo, s);
  if (!err) err = naming("control", !s.zones.empty(), co_await unit.SetControlInfo());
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

// `on --zone` opens the zones named, `off --zone` closes them.
asio::awaitable<TurnOutcome> writeZones(int action, daikin::Daikin& unit,
                                        const std::vector<daikin::airbase::Zone*>& zones) {
  bool on = action == kPowerOn;
  for (daikin::airbase::Zone* zone : zones) zone->On = on;
  if (auto err = naming("zone", true, co_await unit.SetZones())) {
    reportFailure(unit, err);
    co_return TurnOutcome::kSwitchFailed;
  }
  bool printed = print(unit.Address, {fmt::format("Switching {} zones {} {}", unit.Address,
                                                  ZoneNames(zones), on ? "on" : "off")});
  co_return printed ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

asio::awaitable<TurnOutcome> switchUnit(int action, daikin::Daikin& unit, const Settings& s,
                                        ZoneChoice& zoneChoice) {
  const bool zoned = zoneChoice.Wanted();
  if (auto err = co_await unit.Read(switchReads(action, zoned))) {
    reportFailure(unit, err);
    co_return TurnOutcome::kFailed;
  }
  ZoneChoice::Picked picked;
  if (zoned) {
    picked = zoneChoice.Pick(unit);
    if (picked.err) {
      reportFailure(unit, picked.err);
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
    TurnOutcome outcome = co_await writeControl(action, unit, s);
    if (outcome != TurnOutcome::kDone || !zoned) co_return outcome;
  }
  co_return co_await writeZones(action, unit, picked.zones);
}

}  // namespace

asio::awaitable<TurnOutcome> takeTurn(int action, daikin::Daikin& unit, const Settings& settings,
                                      ZoneChoice& zones) {
  TurnOutcome outcome;
  if (action == kStatus) {
    outcome = co_await showStatus(unit);
  } else {
    outcome = co_await switchUnit(action, unit, settings, zones);
  }
  unit.CloseConnection();
  co_return outcome;
}

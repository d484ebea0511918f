#include "cmd/brisko/run_driver.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "api/daikin.hpp"
#include "api/discovery/net.hpp"
#include "cmd/brisko/config.hpp"
#include "cmd/brisko/output.hpp"
#include "cmd/brisko/settings.hpp"
#include "cmd/brisko/signal_watcher.hpp"
#include "cmd/brisko/version.hpp"
#include "cmd/brisko/worker_pool.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/quote.hpp"

namespace {

// How one unit's turn ended, for the exit status and the units still waiting.
enum class Outcome {
  kDone,
  kFailed,        // exit status 1; the other units go on
  kSwitchFailed,  // exit status 1; no unit that waits is started
};

// The reads a status needs: all four, in order; the first failure ends them.
daikin::Error readAll(daikin::Daikin& unit) {
  if (auto err = unit.GetBasicInfo()) return err;
  if (auto err = unit.GetControlInfo()) return err;
  if (auto err = unit.GetSensorInfo()) return err;
  return unit.GetPowerInfo();
}

// What a switch writes back comes from these two.
daikin::Error readIdentityAndControl(daikin::Daikin& unit) {
  if (auto err = unit.GetBasicInfo()) return err;
  return unit.GetControlInfo();
}

// Read before a switch as before a status, but a switch does not need them.
daikin::Error readSensorsAndEnergy(daikin::Daikin& unit) {
  if (auto err = unit.GetSensorInfo()) return err;
  return unit.GetPowerInfo();
}

daikin::Error switchOn(daikin::Daikin& unit, const Settings& s) {
  auto& control = *unit.ControlInfo;
  control.Power.value = 1;
  if (auto err = control.Apply({s.newTemperature, s.newMode, s.newFan})) return err;
  return unit.SetControlInfo();
}

daikin::Error switchOff(daikin::Daikin& unit) {
  unit.ControlInfo->Power.value = 0;
  return unit.SetControlInfo();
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

Outcome showStatus(const std::string& address, daikin::Daikin& unit) {
  if (auto err = readAll(unit)) {
    logger::Error(err);
    return Outcome::kDone;
  }
  // "Current ADDR:", the unit's lines, an empty line.
  std::vector<std::string> block = {fmt::format("Current {}:", address)};
  for (std::string& line : unit.Lines()) block.push_back(std::move(line));
  block.emplace_back();
  bool printed = print(address, block);
  return printed ? Outcome::kDone : Outcome::kFailed;
}

Outcome switchUnit(int action, const std::string& address, daikin::Daikin& unit,
                   const Settings& s) {
  if (auto err = readIdentityAndControl(unit)) {
    logger::Error(err);
    return Outcome::kFailed;
  }
  if (auto err = readSensorsAndEnergy(unit)) logger::Error(err);
  bool on = action == kPowerOn;
  bool printed = print(address, {fmt::format("Switching {} {}", address, on ? "on" : "off")});
  if (auto err = on ? switchOn(unit, s) : switchOff(unit)) {
    logger::Error(err);
    return Outcome::kSwitchFailed;
  }
  return printed ? Outcome::kDone : Outcome::kFailed;
}

}  // namespace

void runBriskoCmd(int action) {
  Settings& s = settings();
  if (!s.Quiet) logger::Infof("Read yaml config {}\n", text::Quote(s.configFile));
  auto [fileAddress, configErr] = read_yaml_config(
      s.configFile, s.configFileGiven ? ConfigPresence::kRequired : ConfigPresence::kOptional);
  if (configErr) logger::Fatalf("Could not load config: {}", configErr);
  if (s.address.empty() && !fileAddress.empty()) s.address = fileAddress;
  if (!s.Quiet) logger::Infof("Brisko {}\n", kVersion);

  // No other thread exists before this point.
  StartSignalWatcher(s.Quiet);

  auto [network, netErr] =
      daikin::NewNetwork({daikin::DebugOption(s.Verbose), daikin::AddressOption(s.address)});
  if (netErr) logger::Fatalf("Error: {}", netErr);

  std::atomic<bool> failed = false;
  WorkerPool pool(kUnitsAtOnce);
  auto start = [&](daikin::Daikin& unit) {
    pool.Add([&, unit = &unit] {
      Outcome outcome = action == kStatus ? showStatus(unit->Address, *unit)
                                          : switchUnit(action, unit->Address, *unit, s);
      unit->CloseConnection();
      if (outcome == Outcome::kDone) return;
      failed = true;
      // The switches under way finish, each within its request limit.
      if (outcome == Outcome::kSwitchFailed) pool.Stop();
    });
  };
  // The units the table holds from the start (the one of --address), then
  // each unit as discovery adds it, while it still waits for more answers.
  for (auto& entry : network->Devices) start(entry.second);
  network->OnFound = start;
  if (auto err = network->Discover()) logger::Fatalf("Discover Error: {}", err);
  pool.Finish();
  // The watcher thread still waits for a signal: end here, without running
  // exit handlers beside it. All output went out by write(2).
  _exit(failed ? 1 : 0);
}

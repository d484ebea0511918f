#include "cmd/brisko/run_driver.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <string>

#include "api/daikin.hpp"
#include "api/net.hpp"
#include "cmd/brisko/config.hpp"
#include "cmd/brisko/output.hpp"
#include "cmd/brisko/settings.hpp"
#include "cmd/brisko/signal_watcher.hpp"
#include "cmd/brisko/version.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/quote.hpp"

namespace {

// The four reads, in order; the first failure ends them.
daikin::Error readUnit(daikin::Daikin& unit) {
  if (auto err = unit.GetBasicInfo()) return err;
  if (auto err = unit.GetControlInfo()) return err;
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

// A failed switch ends the run at once: later units stay untouched.
void handleUnit(int action, const std::string& address, daikin::Daikin& unit, const Settings& s) {
  if (auto err = readUnit(unit)) {
    logger::Error(err);
    return;
  }
  daikin::Error err;
  switch (action) {
    case kStatus:
      output::Print(1, fmt::format("Current {}:\n{}\n", address, unit.String()));
      return;
    case kPowerOn:
      output::Print(1, fmt::format("Switching {} on\n", address));
      err = switchOn(unit, s);
      break;
    case kPowerOff:
      output::Print(1, fmt::format("Switching {} off\n", address));
      err = switchOff(unit);
      break;
    default:
      return;
  }
  if (err) {
    logger::Error(err);
    unit.CloseConnection();
    _exit(1);
  }
}

}  // namespace

void runBriskoCmd(int action) {
  Settings& s = settings();
  if (!s.Quiet) logger::Infof("Read yaml config {}\n", text::Quote(s.configFile));
  auto [fileAddress, configErr] = read_yaml_config(s.configFile);
  if (configErr) logger::Fatalf("Could not load config: {}", configErr);
  if (s.address.empty() && !fileAddress.empty()) s.address = fileAddress;
  if (!s.Quiet) logger::Infof("Brisko {}\n", kVersion);

  // No other thread exists before this point.
  StartSignalWatcher(s.Quiet);

  auto [network, netErr] =
      daikin::NewNetwork({daikin::DebugOption(s.Verbose), daikin::AddressOption(s.address)});
  if (netErr) logger::Fatalf("Error: {}", netErr);
  if (auto err = network->Discover()) logger::Fatalf("Discover Error: {}", err);

  for (auto& [address, unit] : network->Devices) {
    handleUnit(action, address, unit, s);
    unit.CloseConnection();
  }
  // The watcher thread still waits for a signal: end here, without running
  // exit handlers beside it. All output went out by write(2).
  _exit(0);
}

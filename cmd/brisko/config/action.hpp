#pragma once

#include <string_view>

// What a run does with each unit: read it, switch it on or off, set its
// clock, or read its energy history; or serve it: read it on a timer, for as
// long as the service runs.
enum class Action { kStatus, kPowerOn, kPowerOff, kClock, kEnergy, kServe };

// The subcommand that asks for an action, as the command line and the JSON
// output name it.
constexpr std::string_view CommandName(Action action) {
  switch (action) {
    case Action::kStatus:
      break;
    case Action::kPowerOn:
      return "on";
    case Action::kPowerOff:
      return "off";
    case Action::kClock:
      return "clock";
    case Action::kEnergy:
      return "energy";
    case Action::kServe:
      return "serve";
  }
  return "status";
}

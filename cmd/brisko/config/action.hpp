#pragma once

#include <string_view>

// What a run does with each unit: read it, or switch it on or off; or
// serve it: read it on a timer, for as long as the service runs.
enum class Action { kStatus, kPowerOn, kPowerOff, kServe };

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
    case Action::kServe:
      return "serve";
  }
  return "status";
}

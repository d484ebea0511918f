#pragma once

// One unit's turn in a run: what the action reads, and its block or switch.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "api/daikin.hpp"
#include "cmd/brisko/settings.hpp"

// What the run driver does with each unit.
enum Action : int { kStatus = 1, kPowerOn = 2, kPowerOff = 3 };

// How one unit's turn ended, for the exit status and the units still to come.
enum class TurnOutcome {
  kDone,
  kFailed,        // exit status 1; the other units go on
  kSwitchFailed,  // exit status 1; no unit is started after it
};

// One unit's turn, as a coroutine of the run's event loop: reads what the
// action needs, prints its block or switches it, and closes its connection.
// Errors are written to the console log as they come.
boost::asio::awaitable<TurnOutcome> takeTurn(int action, daikin::Daikin& unit,
                                             const Settings& settings);

#pragma once

// One unit's turn in a run: its block, or its switch as the library does it.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "api/daikin.hpp"
#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/output/report.hpp"
#include "cmd/brisko/run/zone_choice.hpp"
#include "cmd/brisko/settings/settings.hpp"

// How one unit's turn ended, for the exit status and the units still to come.
enum class TurnOutcome {
  kDone,
  kFailed,        // exit status 1; the other units go on
  kSwitchFailed,  // exit status 1; no unit is started after it
  kOtherName,     // a discovered unit not of the name asked for, left alone
};

// One unit's turn, as a coroutine of the run's event loop: with a name asked
// for, reads the unit's identity and goes on only with a unit of that name;
// then reads it for status, or switches it as the action and the settings
// ask (daikin::Switch), and tells report of its reading or switch, or of
// its failure; zones learns which of its names the unit had.
boost::asio::awaitable<TurnOutcome> takeTurn(Action action, daikin::Daikin& unit,
                                             const Settings& settings, Report& report,
                                             ZoneChoice& zones);

#pragma once

// One unit's turn in a run: what the action reads, and its block or switch.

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
// reads what the action needs, then tells report of its reading or switch
// (and of the zones that zones picks of it), or of its failure.
boost::asio::awaitable<TurnOutcome> takeTurn(Action action, daikin::Daikin& unit,
                                             const Settings& settings, Report& report,
                                             ZoneChoice& zones);

#pragma once

// A unit's clock in a run: setting it for `clock`, and saying why a unit
// gives no energy figures.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "api/daikin.hpp"
#include "cmd/brisko/output/report.hpp"
#include "cmd/brisko/run/unit_turn.hpp"
#include "cmd/brisko/settings/settings.hpp"

// The turn of `clock`: reads the unit's identity (unless identityRead) and
// its clock, and where the unit says the clock is not set (or with
// --force) sets it to this machine's time, in UTC, and reads it back; tells
// report whether it was set. A kind of unit without a clock is one line
// saying so, and no failure.
boost::asio::awaitable<TurnOutcome> setClockOf(daikin::Daikin& unit, bool identityRead,
                                               const Settings& s, Report& report);

// The one warning line for a unit that answered its energy read with
// ret=NG, worded by one read of its clock: "ADDR: the unit's clock is not
// set, so it keeps no energy figures; brisko clock sets it" where it says
// so, else "ADDR: the unit gives no energy figures (ret=NG)".
boost::asio::awaitable<void> warnOfWithheldEnergy(daikin::Daikin& unit);

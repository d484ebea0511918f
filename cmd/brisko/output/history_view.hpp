#pragma once

// What the outputs make of a unit's energy history: its days and months
// dated here, and why a unit gives none.

#include <string>

#include "api/daikin.hpp"
#include "api/records/energy_history.hpp"

// The history dated by the unit's own date where it gave one, else by this
// machine's local date.
daikin::DatedHistory DatedHere(const daikin::EnergyHistory& history);

// Why the unit gives no history, for its one line and its JSON object:
// "the unit's clock is not set, so it keeps no energy figures; brisko
// clock sets it" and the others; empty where it gave one.
std::string WhyNoHistory(const daikin::Daikin& unit);

// The same reasons by what the unit answered, for a unit whose energy read
// was answered ret=NG: clockNotSet where its clock said sta=0.
std::string WhyNoFigures(bool clockNotSet);

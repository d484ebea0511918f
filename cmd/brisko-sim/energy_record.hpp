#pragma once

#include <chrono>
#include <cstdint>

#include "cmd/brisko-sim/climate.hpp"
#include "cmd/brisko-sim/unit.hpp"

namespace sim {

// What a unit used on a whole day before yesterday, which the climate does
// not simulate: made from the seed and the date alone, so that a day reads
// the same in every answer and every run with that seed, with the season of
// a unit north of the equator.
EnergyTotals RecordedDay(uint64_t seed, std::chrono::sys_days day);

// The unit's energy on the day `days_ago` days before its clock's date:
// today and yesterday as the climate books them, earlier days as it booked
// them while it ran, and the days before as recorded.
EnergyTotals EnergyOfDay(const Unit& unit, int days_ago);

// The unit's energy in a month up to its clock's date; nothing for a month
// still to come.
EnergyTotals EnergyOfMonth(const Unit& unit, std::chrono::year_month month);

}  // namespace sim

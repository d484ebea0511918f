#pragma once

#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"

// The classic interface's energy replies, in the forms and units real units
// send them; all of them read the one energy record, so they agree. A unit
// that does not know the time answers each with ret=NG alone.
namespace sim {

// /aircon/get_day_power_ex: today and yesterday by hour, in tenths of a kWh.
Reply DayPowerReply(const Unit& unit);
// /aircon/get_week_power: today's minutes switched on, and the last seven
// days in Wh, oldest first.
Reply WeekPowerReply(const Unit& unit);
// /aircon/get_week_power_ex: the day of the week (0 Sunday) and the last
// fourteen days in tenths of a kWh, today first.
Reply WeekPowerExReply(const Unit& unit);
// /aircon/get_year_power: last year's twelve months and this year's up to
// now, in kWh.
Reply YearPowerReply(const Unit& unit);
// /aircon/get_year_power_ex: this and last year's twelve months, in tenths
// of a kWh, heating and cooling apart.
Reply YearPowerExReply(const Unit& unit);

}  // namespace sim

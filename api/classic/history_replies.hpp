#pragma once

// The energy history in the replies of the classic interface (and the
// secure one), each form as its sources show it; docs/protocols.md has them
// with their sources.

#include <string_view>

#include "api/error.hpp"
#include "api/key_value/reply_map.hpp"
#include "api/records/energy_history.hpp"

namespace daikin::detail {

inline constexpr std::string_view kWeekPowerEx = "/aircon/get_week_power_ex";
inline constexpr std::string_view kWeekPower = "/aircon/get_week_power";
inline constexpr std::string_view kYearPowerEx = "/aircon/get_year_power_ex";
inline constexpr std::string_view kYearPower = "/aircon/get_year_power";

// Each fill reads its reply into the history's series it is for, and
// fails, naming the reply, unless ret is OK, on a count that is no whole
// number, or a list of another length than the form's. A list the reply
// lacks is no reading of its direction; a reply without any, no series.

// get_week_power_ex: s_dayw, the day of the week (0 Sunday), and
// week_heat, week_cool: fourteen days in tenths of a kWh, today first.
Error fillWeekPowerEx(const ReplyMap& reply, EnergyHistory& history);
// get_week_power: datas, seven days in Wh, oldest first; the total alone.
Error fillWeekPower(const ReplyMap& reply, EnergyHistory& history);
// get_year_power_ex: curr_year_heat, curr_year_cool, prev_year_heat,
// prev_year_cool: twelve months each in tenths of a kWh, January first.
Error fillYearPowerEx(const ReplyMap& reply, EnergyHistory& history);
// get_year_power: previous_year, twelve months, and this_year, the months
// up to now, in kWh, January first; the total alone.
Error fillYearPower(const ReplyMap& reply, EnergyHistory& history);

}  // namespace daikin::detail

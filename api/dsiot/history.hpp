#pragma once

// The energy history of a unit of the newer firmware: its week and year
// trees under the indoor unit's i_power.

#include <string_view>
#include <vector>

#include "api/dsiot/message.hpp"
#include "api/error.hpp"
#include "api/records/energy_history.hpp"

namespace daikin::dsiot {

inline constexpr std::string_view kYearPower = "/dsiot/edge/adr_0100.i_power.year_power";

// The paths of the whole history, and of this year's alone.
inline constexpr std::string_view kHistoryPaths[] = {
    "/dsiot/edge/adr_0100.i_power.week_power?filter=pv,pt,md",
    "/dsiot/edge/adr_0100.i_power.year_power?filter=pv,pt,md"};
inline constexpr std::string_view kYearPaths[] = {
    "/dsiot/edge/adr_0100.i_power.year_power?filter=pv,pt,md"};

// The history from the answers, the days where `days` asks for them: the
// week's datas (the day's total, Wh) and datas2 (its cooling), seven days
// oldest first, heating the rest of the total; this_year (the months up to
// now) and previous_year (twelve), January first, in kWh, the total alone.
// An answer of a 4xxx code (a unit without that tree) is no series; a unit
// with neither tree keeps no history. Fails, naming the path, on another
// code, a list that is no list of whole numbers or of another length.
Error fillHistory(const std::vector<Answer>& answers, bool days, EnergyHistory& history);

}  // namespace daikin::dsiot

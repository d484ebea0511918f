#pragma once

#include "cmd/brisko-sim/query.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"

namespace sim {

// get_zone_setting: zone_name and zone_onoff, every byte of the names and
// the ";" between them percent-encoded, as the units send them.
Reply ZoneSettingReply(const Unit& unit);

// set_zone_setting: both lists, decoded once, must be the unit's names as
// it sends them and one 0 or 1 for each slot; anything else (a list
// encoded twice, a name changed, a state missing) is refused with
// ret=PARAM NG and changes nothing.
Reply SetZoneSetting(Unit& unit, const Query& query);

}  // namespace sim

#pragma once

#include "cmd/brisko-sim/endpoints.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"

// The unit's clock, as the classic interface serves it (and the AirBase
// one under /skyfi): read with get_datetime, set with notify_date_time.
namespace sim {

// /common/get_datetime: ret=OK,sta=2,cur=2023/8/27 21:54:1,reg=eu,dst=1,
// zone=313, the parts without leading zeros; sta=0 and cur=- while the
// unit does not know the time.
Reply DateTimeReply(const Unit& unit);

// /common/notify_date_time?date=YYYY/MM/DD&zone=GMT&time=HH:MM:SS (a
// write, so also by POST where the unit takes those): tells the unit the
// time, which it then knows. Answered ret=OK, also where the date or time
// is not of that form, which then changes nothing (as a unit did in
// python-daikinapi issue #16). A write by a method the unit does not take
// is ret=PARAM NG, as its other writes are.
Reply NotifyDateTimeReply(Unit& unit, const Request& request);

}  // namespace sim

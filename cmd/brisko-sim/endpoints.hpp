#pragma once

// The classic interface's endpoints: /common and /aircon, key=value replies.

#include <string_view>

#include "cmd/brisko-sim/answer.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"

namespace sim {

// The answer of a unit of the classic interface (and of the secure kind,
// which speaks it behind its door) to one request, method and target (path
// and query) as received; a valid write changes the unit's settings.
Answer HandleClassic(Unit& unit, std::string_view method, std::string_view target);

// The identity reply, which is also what a classic unit answers to discovery.
Reply BasicInfoReply(const Unit& unit);

// The readings: inside temperature and humidity, outside temperature ("-"
// while the unit is off), err, cmpfreq.
Reply SensorInfoReply(const Unit& unit);

}  // namespace sim

#pragma once

// The classic interface's endpoints: /common and /aircon, key=value replies.

#include <optional>
#include <string_view>

#include "cmd/brisko-sim/answer.hpp"
#include "cmd/brisko-sim/query.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"

namespace sim {

// What an endpoint is given of a request: its method, the query of its
// target, and its body.
struct Request {
  std::string_view method;
  std::string_view query;
  std::string_view body;
};

// The parameters of a write, as units take them: a GET's query, or a
// POST's form body (its query where the body is empty), as daikin-controller
// sends them unless told to send GET. Nothing for a POST to a unit that
// takes GET alone (--get-only, as adapters on firmware 1.x), for another
// method, or for a malformed query.
std::optional<Query> WriteParameters(const Unit& unit, const Request& request);

// The answer of a unit of the classic interface (and of the secure kind,
// which speaks it behind its door) to one request, method, target (path and
// query) and body as received; a valid write changes the unit's settings.
Answer HandleClassic(Unit& unit, std::string_view method, std::string_view target,
                     std::string_view body = {});

// The identity reply, which is also what a classic unit answers to discovery.
Reply BasicInfoReply(const Unit& unit);

// The readings: inside temperature and humidity, outside temperature ("-"
// while the unit is off), err, cmpfreq, mompow.
Reply SensorInfoReply(const Unit& unit);

// The adapter's Wi-Fi signal in dBm, -35 to -65 from the seed.
int WifiSignalDbm(const Unit& unit);

}  // namespace sim

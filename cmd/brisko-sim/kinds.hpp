#pragma once

// The kinds of unit the simulator can be (--protocol): each answers with
// its own endpoints, to discovery in its own words, and reports its own
// firmware unless told; the one place that asks which kind the unit is.

#include <optional>
#include <string>
#include <string_view>

#include "cmd/brisko-sim/answer.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"

namespace sim {

// The kind of this --protocol name: classic, dsiot, secure, airbase.
std::optional<Protocol> ProtocolNamed(std::string_view name);

// Whether a unit of this kind serves HTTPS behind a key and the terminals
// it registers (the secure kind).
bool NeedsKey(Protocol protocol);

// The firmware a unit of this kind reports unless told otherwise: the JSON
// interface came with 2.8.
std::string DefaultFirmware(Protocol protocol);

// The unit's answer to one request, by the endpoints of its kind: method,
// target (path and query) and body as received; a valid write changes the
// unit's settings.
Answer Handle(Unit& unit, std::string_view method, std::string_view target,
              std::string_view body = {});

// What the unit answers to discovery.
Reply DiscoveryReply(const Unit& unit);

}  // namespace sim

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cmd/brisko-sim/answer.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"

namespace sim {

// The answer of a unit of the newer firmware: it serves only POST
// /dsiot/multireq, whose JSON body lists requests, each read (op 2) or write
// (op 3) answered in turn with its own result code; every other path is 404.
Answer HandleDsiot(Unit& unit, std::string_view method, std::string_view target,
                   std::string_view body);

// What such a unit answers to discovery: an adapter of type GPF speaking DGC.
Reply DsiotDiscoveryReply(const Unit& unit);

// A JSON reply with every answer's result code set to `rsc` (a number where
// it reads as one), or left out: what the ret faults do to such a unit.
std::string WithResultCodes(const std::string& json, const std::optional<std::string>& rsc,
                            bool remove);

}  // namespace sim

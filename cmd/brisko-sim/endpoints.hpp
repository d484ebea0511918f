#pragma once

#include <string_view>

#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"

namespace sim {

struct Answer {
  unsigned status = 200;
  Reply reply;
};

// The unit's answer to one request, method and target (path and query) as
// received; a valid set_control_info changes the unit's settings.
Answer Handle(Unit& unit, std::string_view method, std::string_view target);

// The identity reply, which is also what the unit answers to discovery.
Reply BasicInfoReply(const Unit& unit);

}  // namespace sim

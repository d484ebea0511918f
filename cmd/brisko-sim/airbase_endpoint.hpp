#pragma once

#include <string_view>

#include "cmd/brisko-sim/answer.hpp"
#include "cmd/brisko-sim/unit.hpp"
#include "pkg/error/error.hpp"

namespace sim {

// The answer of a unit with an AirBase adapter: the classic key=value
// replies under /skyfi (basic_info, get_control_info, set_control_info,
// get_sensor_info, get_model_info, get_zone_setting, set_zone_setting) in
// the adapter's own codes; every other path is 404 with an empty body.
Answer HandleAirBase(Unit& unit, std::string_view method, std::string_view target,
                     std::string_view body = {});

// Whether settings made in the classic codes (--state) are ones an AirBase
// unit can hold: its fan is A, 3, 5 or 7.
brisko::Error CheckAirBaseSettings(const ControlSettings& settings);

}  // namespace sim

#pragma once

#include <memory>

#include "api/http/transport.hpp"
#include "api/protocol.hpp"

namespace daikin {

// The classic interface: one GET per record (/common/basic_info,
// /aircon/get_control_info, /aircon/get_sensor_info,
// /aircon/get_day_power_ex), each a key=value reply, and the control
// settings written back as the query of /aircon/set_control_info. The
// secure kind speaks it too, over its own transport.
std::unique_ptr<Protocol> NewClassicProtocol(http::Transport& transport,
                                             UnitKind kind = UnitKind::kClassic);

}  // namespace daikin

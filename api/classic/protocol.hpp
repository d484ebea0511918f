#pragma once

#include <memory>
#include <string>

#include "api/http/keyed_transport.hpp"
#include "api/http/transport.hpp"
#include "api/protocol.hpp"

namespace daikin {

// The classic interface: one GET per record (/common/basic_info,
// /aircon/get_control_info, /aircon/get_sensor_info,
// /aircon/get_day_power_ex), each a key=value reply, and the control
// settings written back as the query of /aircon/set_control_info.
std::unique_ptr<Protocol> NewClassicProtocol(std::shared_ptr<http::Transport> transport);

// The secure kind: the classic interface over HTTPS, with the UUID on every
// request and the key to register it (http::NewKeyedTransport), which it
// owns with its transport.
std::unique_ptr<Protocol> NewSecureProtocol(std::string address, http::Limits limits,
                                            http::Retries retries, http::KeyAccess access);

}  // namespace daikin

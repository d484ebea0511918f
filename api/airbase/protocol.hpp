#pragma once

#include <memory>

#include "api/http/transport.hpp"
#include "api/protocol.hpp"

namespace daikin {

// The AirBase adapters (BRP15B61, ducted systems): the classic key=value
// replies under /skyfi (/skyfi/common/basic_info, /skyfi/aircon/...), in
// codes of their own, with a zone controller's zones, and no energy count.
std::unique_ptr<Protocol> NewAirBaseProtocol(std::shared_ptr<http::Transport> transport);

}  // namespace daikin

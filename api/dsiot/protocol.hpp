#pragma once

#include <memory>

#include "api/http/transport.hpp"
#include "api/protocol.hpp"

namespace daikin {

// The JSON interface of adapters on firmware 2.8 and later: every read is
// one POST to /dsiot/multireq of the trees the wanted records live in, every
// write one POST of the settings that change.
std::unique_ptr<Protocol> NewDsiotProtocol(std::shared_ptr<http::Transport> transport);

}  // namespace daikin

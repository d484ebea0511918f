#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cmd/brisko-sim/request_log.hpp"
#include "pkg/error/error.hpp"

namespace boost::asio {
class io_context;
}

namespace sim {

// Binds UDP HOST:PORT and answers every datagram, whatever it holds, with
// answer() sent back to the sender's address and port, as units answer
// discovery. `listening` gets the bound address.
brisko::Error StartUdpAnswerer(boost::asio::io_context& io, const std::string& host, uint16_t port,
                               std::function<std::string()> answer, const RequestLog& log,
                               std::string& listening);

}  // namespace sim

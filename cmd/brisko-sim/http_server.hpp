#pragma once

#include <cstdint>
#include <string>

#include "cmd/brisko-sim/faults.hpp"
#include "cmd/brisko-sim/request_log.hpp"
#include "cmd/brisko-sim/unit.hpp"
#include "pkg/error/error.hpp"

namespace boost::asio {
class io_context;
}

namespace sim {

// Binds HOST:PORT and serves the unit's HTTP interface on the io_context,
// one connection at a time, until the io_context stops. `listening` gets
// the bound address ("127.0.0.1:8080", "[::1]:8080"). The unit, faults and
// log must outlive the io_context's run.
brisko::Error StartHttpServer(boost::asio::io_context& io, const std::string& host, uint16_t port,
                              Unit& unit, const Faults& faults, const RequestLog& log,
                              std::string& listening);

}  // namespace sim

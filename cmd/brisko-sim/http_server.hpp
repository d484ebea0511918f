#pragma once

#include <cstdint>
#include <string>

#include "cmd/brisko-sim/faults.hpp"
#include "cmd/brisko-sim/request_log.hpp"
#include "cmd/brisko-sim/terminals.hpp"
#include "cmd/brisko-sim/unit.hpp"
#include "pkg/error/error.hpp"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace sim {

// An adapter that needs a key: HTTPS with its context, the terminals it
// knows, and whether it keeps connections alive (by default it answers
// HTTP/1.0 and closes, as the adapters do). Counts its handshakes.
struct AdapterDoor {
  boost::asio::ssl::context& context;
  Terminals& terminals;
  bool keepAlive = false;
  int fullHandshakes = 0;
  int resumedHandshakes = 0;
};

// Binds HOST:PORT and serves the unit's HTTP interface on the io_context,
// one connection at a time, until the io_context stops; over TLS through
// door when it is not null. `listening` gets
// the bound address ("127.0.0.1:8080", "[::1]:8080"). The unit, faults and
// log must outlive the io_context's run.
brisko::Error StartHttpServer(boost::asio::io_context& io, const std::string& host, uint16_t port,
                              Unit& unit, const Faults& faults, const RequestLog& log,
                              AdapterDoor* door, std::string& listening);

}  // namespace sim

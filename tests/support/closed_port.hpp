#pragma once

#include <cstdint>
#include <string>

namespace support {

// A loopback port that refuses every connection: the socket is bound but
// never listens. Holding the port keeps the kernel from handing it to a peer
// of a test running beside this one, which a port freed by closing would risk.
class ClosedPort {
 public:
  // On any free port, or on `port` that a peer of this test has just let go
  // (its closed connections may linger there).
  explicit ClosedPort(std::uint16_t port = 0);
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  std::uint16_t Port() const { return port_; }
  // "127.0.0.1:PORT"
  std::string Address() const;

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace support

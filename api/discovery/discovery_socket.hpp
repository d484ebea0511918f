#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "api/discovery/interfaces.hpp"
#include "api/error.hpp"

namespace daikin::detail {

// Where discovery sends from, and where units take its request.
inline constexpr std::uint16_t kDiscoveryPort = 30000;
inline constexpr std::uint16_t kUnitDiscoveryPort = 30050;

// The one UDP socket over which discovery sends its requests and reads the
// answers. Several threads may send and read on it at once.
class DiscoverySocket {
 public:
  DiscoverySocket() = default;
  ~DiscoverySocket();
  DiscoverySocket(const DiscoverySocket&) = delete;
  DiscoverySocket& operator=(const DiscoverySocket&) = delete;

  // Binds the port (0: any) on the wildcard address, without address reuse,
  // so that a port already taken is an error.
  Error Open(std::uint16_t port);

  int fd() const { return fd_; }

  Error SendTo(const Ipv4Address& to, std::uint16_t port, std::string_view payload);

  struct Received {
    enum Outcome { kDatagram, kDeadline, kFailed } outcome = kFailed;
    std::size_t size = 0;  // bytes taken; the rest of a longer datagram is lost
    Ipv4Address sender{};
    std::uint16_t senderPort = 0;
    Error err;
  };

  // Reads one datagram into buffer, waiting at most timeout from now.
  Received Receive(std::span<char> buffer, std::chrono::nanoseconds timeout);

 private:
  int fd_ = -1;
};

}  // namespace daikin::detail

#pragma once

// The one UDP socket of discovery, on the event loop.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>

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
// The most of one answer that is read; the rest of a longer one is lost.
inline constexpr std::size_t kAnswerSize = 2048;

// The one UDP socket over which discovery sends its requests and reads the
// answers, on the event loop. Several coroutines may send and read on it at
// once; each datagram goes to one reader.
class DiscoverySocket {
 public:
  explicit DiscoverySocket(const boost::asio::any_io_executor& executor);

  // Binds the port (0: any) on the wildcard address, without address reuse,
  // so that a port already taken is an error. Asks for a receive buffer of
  // receiveBuffer bytes, so that the answers of every unit to one broadcast
  // find room, and a send buffer of sendBuffer bytes, so that a sweep's
  // requests to hosts of a link that do not exist, which the kernel holds
  // while it asks for them (about 3 s), do not stop the others; past
  // net.core.rmem_max and wmem_max where the process may. Smaller buffers
  // only lose answers, or slow a sweep down.
  Error Open(std::uint16_t port, std::size_t receiveBuffer, std::size_t sendBuffer);

  // Sends one datagram, waiting for room in the send buffer until `until`
  // at the latest.
  boost::asio::awaitable<Error> SendTo(const Ipv4Address& to, std::uint16_t port,
                                       std::string_view payload,
                                       std::chrono::steady_clock::time_point until);

  struct Received {
    enum Outcome { kDatagram, kDeadline, kFailed } outcome = kFailed;
    std::size_t size = 0;  // bytes taken; the rest of a longer datagram is lost
    Ipv4Address sender{};
    std::uint16_t senderPort = 0;
    Error err;
  };

  // Reads one datagram into buffer, waiting at most timeout from now.
  boost::asio::awaitable<Received> Receive(std::span<char> buffer,
                                           std::chrono::nanoseconds timeout);

  // The port it is bound to.
  std::uint16_t Port() const;

  // The socket's descriptor, for tests that make it fail.
  int fd() { return socket_.native_handle(); }

 private:
  boost::asio::ip::udp::socket socket_;
};

}  // namespace daikin::detail

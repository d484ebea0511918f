#include "api/discovery/discovery_socket.hpp"

#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "api/discovery/broadcast_addresses.hpp"
#include "pkg/error/system_reason.hpp"

namespace daikin::detail {
namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;
using boost::system::error_code;
using namespace asio::experimental::awaitable_operators;

constexpr auto kAwaitResult = asio::as_tuple(asio::use_awaitable);

// The forced option first, which only CAP_NET_ADMIN may set; the kernel caps
// the plain one at its maximum.
void setBufferSize(int fd, int forced, int plain, std::size_t bytes) {
  int size = static_cast<int>(std::min<std::size_t>(bytes, std::numeric_limits<int>::max()));
  if (setsockopt(fd, SOL_SOCKET, forced, &size, sizeof size) == 0) return;
  setsockopt(fd, SOL_SOCKET, plain, &size, sizeof size);
}

udp::endpoint endpointOf(const Ipv4Address& address, std::uint16_t port) {
  return {asio::ip::address_v4(address), port};
}

}  // namespace

DiscoverySocket::DiscoverySocket(const asio::any_io_executor& executor) : socket_(executor) {}

Error DiscoverySocket::Open(std::uint16_t port, std::size_t receiveBuffer, std::size_t sendBuffer) {
  error_code ec;
  if (socket_.open(udp::v4(), ec); ec) return Error::New("socket: " + brisko::SystemReason(ec));
  // Requests go to broadcast addresses, which the kernel refuses otherwise.
  if (socket_.set_option(asio::socket_base::broadcast(true), ec); ec) {
    socket_.close(ec);
    return Error::New("setsockopt SO_BROADCAST: " + brisko::SystemReason(ec));
  }
  // Best effort: a process allowed to (CAP_NET_ADMIN) gets the sizes asked
  // for, any other one as much of them as net.core.rmem_max and wmem_max
  // let it have.
  setBufferSize(socket_.native_handle(), SO_RCVBUFFORCE, SO_RCVBUF, receiveBuffer);
  setBufferSize(socket_.native_handle(), SO_SNDBUFFORCE, SO_SNDBUF, sendBuffer);
  if (socket_.bind(udp::endpoint(asio::ip::address_v4::any(), port), ec); ec) {
    error_code closed;
    socket_.close(closed);
    return Error::New(fmt::format("bind 0.0.0.0:{}: {}", port, brisko::SystemReason(ec)));
  }
  // Sends and reads are tried at once first, and waited for only when
  // they would block.
  if (socket_.non_blocking(true, ec); ec) {
    error_code closed;
    socket_.close(closed);
    return Error::New("fcntl O_NONBLOCK: " + brisko::SystemReason(ec));
  }
  return {};
}

asio::awaitable<Error> DiscoverySocket::SendTo(const Ipv4Address& to, std::uint16_t port,
                                               std::string_view payload,
                                               std::chrono::steady_clock::time_point until) {
  auto failed = [&](const std::string& reason) {
    return Error::New(fmt::format("sendto {}:{}: {}", dottedText(to), port, reason));
  };
  // At once where the send buffer has room, as it has but for a sweep of
  // a link's hosts that do not exist: no timer and no coroutine per datagram.
  error_code ec;
  socket_.send_to(asio::buffer(payload), endpointOf(to, port), 0, ec);
  if (ec != asio::error::would_block) {
    if (ec) co_return failed(brisko::SystemReason(ec));
    co_return Error();
  }
  asio::steady_timer deadline(socket_.get_executor(), until);
  auto first =
      co_await (socket_.async_send_to(asio::buffer(payload), endpointOf(to, port), kAwaitResult) ||
                deadline.async_wait(kAwaitResult));
  if (first.index() == 1) co_return failed("timed out");
  if (auto [sendError, sent] = std::get<0>(first); sendError) {
    co_return failed(brisko::SystemReason(sendError));
  }
  co_return Error();
}

asio::awaitable<DiscoverySocket::Received> DiscoverySocket::Receive(
    std::span<char> buffer, std::chrono::nanoseconds timeout) {
  Received r;
  udp::endpoint from;
  // A datagram that waits already is taken at once, without a timer.
  error_code ec;
  std::size_t size = socket_.receive_from(asio::buffer(buffer.data(), buffer.size()), from, 0, ec);
  if (ec == asio::error::would_block) {
    asio::steady_timer deadline(socket_.get_executor(),
                                std::chrono::ceil<asio::steady_timer::duration>(timeout));
    // Both are waited for: a read may take its datagram just as the timer
    // fires, and then it completes with the datagram in spite of being
    // cancelled. Taking the first to complete would lose that datagram,
    // and a sweep, whose reads wait a millisecond at a time while answers
    // pour in, lost a few units in a thousand so.
    auto [order, readError, read, timerError] =
        co_await asio::experimental::make_parallel_group(
            socket_.async_receive_from(asio::buffer(buffer.data(), buffer.size()), from,
                                       asio::deferred),
            deadline.async_wait(asio::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    if (readError == asio::error::operation_aborted) {
      r.outcome = Received::kDeadline;
      co_return r;
    }
    ec = readError;
    size = read;
  }
  if (ec) {
    r.err = Error::New("recvfrom: " + brisko::SystemReason(ec));
    co_return r;
  }
  r.outcome = Received::kDatagram;
  r.size = size;
  r.sender = from.address().to_v4().to_bytes();
  r.senderPort = from.port();
  co_return r;
}

std::uint16_t DiscoverySocket::Port() const {
  error_code ec;
  // On an error the endpoint is a default one, so an unopened socket gives port 0.
  return socket_.local_endpoint(ec).port();
}

}  // namespace daikin::detail

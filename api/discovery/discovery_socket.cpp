#include "api/discovery/discovery_socket.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <limits>
#include <string>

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

udp::endpoint endpointOf(const Ipv4Address& address, std::uint16_t port) {
  return {asio::ip::address_v4(address), port};
}

}  // namespace

DiscoverySocket::DiscoverySocket(const asio::any_io_executor& executor) : socket_(executor) {}

Error DiscoverySocket::Open(std::uint16_t port, std::size_t receiveBuffer) {
  error_code ec;
  if (socket_.open(udp::v4(), ec); ec) return Error::New("socket: " + brisko::SystemReason(ec));
  // Requests go to broadcast addresses, which the kernel refuses otherwise.
  if (socket_.set_option(asio::socket_base::broadcast(true), ec); ec) {
    socket_.close(ec);
    return Error::New("setsockopt SO_BROADCAST: " + brisko::SystemReason(ec));
  }
  // Best effort: the kernel clamps it to net.core.rmem_max.
  auto size = std::min<std::size_t>(receiveBuffer, std::numeric_limits<int>::max());
  socket_.set_option(asio::socket_base::receive_buffer_size(static_cast<int>(size)), ec);
  if (socket_.bind(udp::endpoint(asio::ip::address_v4::any(), port), ec); ec) {
    error_code closed;
    socket_.close(closed);
    return Error::New(fmt::format("bind 0.0.0.0:{}: {}", port, brisko::SystemReason(ec)));
  }
  return {};
}

asio::awaitable<Error> DiscoverySocket::SendTo(const Ipv4Address& to, std::uint16_t port,
                                               std::string_view payload) {
  auto [ec, sent] =
      co_await socket_.async_send_to(asio::buffer(payload), endpointOf(to, port), kAwaitResult);
  if (ec) {
    co_return Error::New(
        fmt::format("sendto {}:{}: {}", dottedText(to), port, brisko::SystemReason(ec)));
  }
  co_return Error();
}

asio::awaitable<DiscoverySocket::Received> DiscoverySocket::Receive(
    std::span<char> buffer, std::chrono::nanoseconds timeout) {
  Received r;
  asio::steady_timer deadline(socket_.get_executor(),
                              std::chrono::ceil<asio::steady_timer::duration>(timeout));
  udp::endpoint from;
  auto first = co_await (
      socket_.async_receive_from(asio::buffer(buffer.data(), buffer.size()), from, kAwaitResult) ||
      deadline.async_wait(kAwaitResult));
  if (first.index() == 1) {
    r.outcome = Received::kDeadline;
    co_return r;
  }
  auto [ec, size] = std::get<0>(first);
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
  return socket_.local_endpoint(ec).port();
}

}  // namespace daikin::detail

#include "cmd/brisko-sim/udp_answerer.hpp"

// Asio needs <utility> first under g++ 12 with C++20.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>
#include <exception>
#include <string_view>

#include "cmd/brisko-sim/host_port.hpp"
#include "pkg/error/system_reason.hpp"
#include "pkg/text/quote.hpp"

namespace sim {
namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;
using boost::system::error_code;

std::string endpointText(const udp::endpoint& endpoint) {
  return HostPort(endpoint.address().to_string(), endpoint.address().is_v6(), endpoint.port());
}

asio::awaitable<void> answerLoop(udp::socket socket, std::function<std::string()> answer,
                                 const RequestLog& log) {
  // The content is not looked at; a longer datagram is cut, which is enough.
  std::array<char, 2048> datagram;
  for (;;) {
    udp::endpoint sender;
    error_code ec;
    size_t size = co_await socket.async_receive_from(asio::buffer(datagram), sender,
                                                     asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      log.Line("udp receive: {}", brisko::SystemReason(ec));
      continue;
    }
    log.Line("udp {} bytes from {}: {}", size, endpointText(sender),
             text::Quote(std::string_view(datagram.data(), size)));
    std::string reply = answer();
    co_await socket.async_send_to(asio::buffer(reply), sender,
                                  asio::redirect_error(asio::use_awaitable, ec));
    if (ec) log.Line("udp send to {}: {}", endpointText(sender), brisko::SystemReason(ec));
  }
}

}  // namespace

brisko::Error StartUdpAnswerer(asio::io_context& io, const std::string& host, uint16_t port,
                               std::function<std::string()> answer, const RequestLog& log,
                               std::string& listening) {
  auto fail = [&](const error_code& ec) {
    return brisko::Error::New(fmt::format("udp {}:{}: {}", host, port, brisko::SystemReason(ec)));
  };
  error_code ec;
  asio::ip::address address = asio::ip::make_address(host, ec);
  if (ec) return fail(ec);
  udp::endpoint endpoint(address, port);
  udp::socket socket(io);
  if (socket.open(endpoint.protocol(), ec); ec) return fail(ec);
  if (socket.bind(endpoint, ec); ec) return fail(ec);
  udp::endpoint bound = socket.local_endpoint(ec);
  if (ec) return fail(ec);
  listening = endpointText(bound);
  asio::co_spawn(io, answerLoop(std::move(socket), std::move(answer), log),
                 [](std::exception_ptr e) {
                   if (e) std::rethrow_exception(e);
                 });
  return {};
}

}  // namespace sim

#include "pkg/stream/plain_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>

namespace stream {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;
using Operation = TimedSocket::Operation;

constexpr auto kAwaitResult = asio::as_tuple(asio::use_awaitable);

}  // namespace

asio::awaitable<Transferred> PlainStream::ReadSome(asio::mutable_buffer buffer) {
  Operation operation(tcp_);
  if (operation.TooLate()) co_return Transferred{boost::beast::error::timeout};
  auto [ec, got] = co_await tcp_.socket().async_read_some(buffer, kAwaitResult);
  co_return Transferred{operation.Ended(ec), got};
}

asio::awaitable<Transferred> PlainStream::ReadInto(boost::beast::flat_buffer& into,
                                                   std::size_t most) {
  Operation operation(tcp_);
  if (operation.TooLate()) co_return Transferred{boost::beast::error::timeout};
  asio::ip::tcp::socket& socket = tcp_.socket();
  // Read at once after the wait, or told that nothing has come after all.
  if (!socket.non_blocking()) {
    error_code ec;
    socket.non_blocking(true, ec);
    if (ec) co_return Transferred{ec};
  }
  for (;;) {
    auto [waited] = co_await socket.async_wait(asio::ip::tcp::socket::wait_read, kAwaitResult);
    if (waited) co_return Transferred{operation.Ended(waited)};
    error_code ec;
    std::size_t got = socket.read_some(into.prepare(most), ec);
    into.commit(got);
    if (ec != asio::error::would_block && ec != asio::error::try_again) {
      co_return Transferred{ec, got};
    }
  }
}

asio::awaitable<Transferred> PlainStream::Write(asio::const_buffer bytes) {
  Operation operation(tcp_);
  if (operation.TooLate()) co_return Transferred{boost::beast::error::timeout};
  asio::ip::tcp::socket& socket = tcp_.socket();
  // At once where the send buffer takes it all, as it takes a request: no
  // wait, and nothing of the write held until the loop comes round.
  error_code ec;
  if (!socket.non_blocking()) socket.non_blocking(true, ec);
  std::size_t sent = ec ? 0 : socket.write_some(bytes, ec);
  if (!ec && sent == bytes.size()) co_return Transferred{ec, sent};
  if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
    co_return Transferred{ec, sent};
  }
  auto [waited, rest] = co_await asio::async_write(socket, bytes + sent, kAwaitResult);
  co_return Transferred{operation.Ended(waited), sent + rest};
}

}  // namespace stream

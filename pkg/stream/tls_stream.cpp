#include "pkg/stream/tls_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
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

struct TlsStream::Impl {
  Impl(TimedSocket timed, asio::ssl::context& context)
      : tcp(std::move(timed)), tls(tcp.socket(), context) {}

  TimedSocket tcp;
  // Over the timed socket's own, which its deadline closes.
  asio::ssl::stream<asio::ip::tcp::socket&> tls;
};

TlsStream::TlsStream(TimedSocket tcp, asio::ssl::context& context)
    : impl_(std::make_unique<Impl>(std::move(tcp), context)) {}

TlsStream::~TlsStream() = default;

asio::awaitable<Transferred> TlsStream::ReadSome(asio::mutable_buffer buffer) {
  Operation operation(impl_->tcp);
  if (operation.TooLate()) co_return Transferred{boost::beast::error::timeout};
  auto [ec, got] = co_await impl_->tls.async_read_some(buffer, kAwaitResult);
  co_return Transferred{operation.Ended(ec), got};
}

asio::awaitable<Transferred> TlsStream::ReadInto(boost::beast::flat_buffer& into,
                                                 std::size_t most) {
  Transferred read = co_await ReadSome(into.prepare(most));
  into.commit(read.bytes);
  co_return read;
}

asio::awaitable<Transferred> TlsStream::Write(asio::const_buffer bytes) {
  Operation operation(impl_->tcp);
  if (operation.TooLate()) co_return Transferred{boost::beast::error::timeout};
  auto [ec, written] = co_await asio::async_write(impl_->tls, bytes, kAwaitResult);
  co_return Transferred{operation.Ended(ec), written};
}

TimedSocket& TlsStream::Lowest() { return impl_->tcp; }

asio::awaitable<error_code> TlsStream::Handshake(Side side) {
  Operation operation(impl_->tcp);
  if (operation.TooLate()) co_return boost::beast::error::timeout;
  auto [ec] = co_await impl_->tls.async_handshake(
      side == Side::kClient ? asio::ssl::stream_base::client : asio::ssl::stream_base::server,
      kAwaitResult);
  co_return operation.Ended(ec);
}

asio::awaitable<error_code> TlsStream::Shutdown() {
  Operation operation(impl_->tcp);
  if (operation.TooLate()) co_return boost::beast::error::timeout;
  auto [ec] = co_await impl_->tls.async_shutdown(kAwaitResult);
  co_return operation.Ended(ec);
}

ssl_st* TlsStream::Native() { return impl_->tls.native_handle(); }

bool TlsStream::Truncated(const error_code& ec) { return ec == asio::ssl::error::stream_truncated; }

}  // namespace stream

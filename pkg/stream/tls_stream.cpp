#include "pkg/stream/tls_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace stream {
namespace {
constexpr auto kAwaitResult = boost::asio::as_tuple(boost::asio::use_awaitable);
}

struct TlsStream::Impl {
  boost::beast::ssl_stream<boost::beast::tcp_stream> tls;
};

TlsStream::TlsStream(boost::beast::tcp_stream tcp, boost::asio::ssl::context& context)
    : impl_(std::make_unique<Impl>(Impl{{std::move(tcp), context}})) {}

TlsStream::~TlsStream() = default;

boost::asio::awaitable<Transferred> TlsStream::ReadSome(boost::asio::mutable_buffer buffer) {
  auto [ec, got] = co_await impl_->tls.async_read_some(buffer, kAwaitResult);
  co_return Transferred{ec, got};
}

boost::asio::awaitable<Transferred> TlsStream::Write(boost::asio::const_buffer bytes) {
  auto [ec, written] = co_await boost::asio::async_write(impl_->tls, bytes, kAwaitResult);
  co_return Transferred{ec, written};
}

boost::beast::tcp_stream& TlsStream::Lowest() { return impl_->tls.next_layer(); }

boost::asio::awaitable<boost::system::error_code> TlsStream::Handshake(Side side) {
  auto [ec] = co_await impl_->tls.async_handshake(side == Side::kClient
                                                      ? boost::asio::ssl::stream_base::client
                                                      : boost::asio::ssl::stream_base::server,
                                                  kAwaitResult);
  co_return ec;
}

boost::asio::awaitable<boost::system::error_code> TlsStream::Shutdown() {
  auto [ec] = co_await impl_->tls.async_shutdown(kAwaitResult);
  co_return ec;
}

ssl_st* TlsStream::Native() { return impl_->tls.native_handle(); }

bool TlsStream::Truncated(const boost::system::error_code& ec) {
  return ec == boost::asio::ssl::error::stream_truncated;
}

}  // namespace stream

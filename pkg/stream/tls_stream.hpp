#pragma once

// The bytes of a TLS connection over TCP, and what TLS adds: the handshake,
// the shutdown, OpenSSL's own handle.

#include <memory>

#include "pkg/stream/byte_stream.hpp"

namespace boost::asio::ssl {
class context;
}
struct ssl_st;

namespace stream {

class TlsStream final : public ByteStream {
 public:
  enum class Side { kClient, kServer };

  TlsStream(TimedSocket tcp, boost::asio::ssl::context& context);
  ~TlsStream() override;

  boost::asio::awaitable<Transferred> ReadSome(boost::asio::mutable_buffer buffer) override;
  boost::asio::awaitable<Transferred> ReadInto(boost::beast::flat_buffer& into,
                                               std::size_t most) override;
  boost::asio::awaitable<Transferred> Write(boost::asio::const_buffer bytes) override;
  TimedSocket& Lowest() override;

  boost::asio::awaitable<boost::system::error_code> Handshake(Side side);
  // Sends close_notify and waits for the peer's.
  boost::asio::awaitable<boost::system::error_code> Shutdown();
  ssl_st* Native();

  // The peer ended the connection without close_notify.
  static bool Truncated(const boost::system::error_code& ec);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stream

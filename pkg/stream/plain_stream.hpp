#pragma once

// The bytes of a plain TCP connection.

#include "pkg/stream/byte_stream.hpp"

namespace stream {

class PlainStream final : public ByteStream {
 public:
  explicit PlainStream(boost::beast::tcp_stream tcp) : tcp_(std::move(tcp)) {}

  boost::asio::awaitable<Transferred> ReadSome(boost::asio::mutable_buffer buffer) override;
  boost::asio::awaitable<Transferred> Write(boost::asio::const_buffer bytes) override;
  boost::beast::tcp_stream& Lowest() override { return tcp_; }

 private:
  boost::beast::tcp_stream tcp_;
};

}  // namespace stream

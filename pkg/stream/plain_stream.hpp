#pragma once

// The bytes of a plain TCP connection.

#include "pkg/stream/byte_stream.hpp"

namespace stream {

class PlainStream final : public ByteStream {
 public:
  explicit PlainStream(TimedSocket tcp) : tcp_(std::move(tcp)) {}

  boost::asio::awaitable<Transferred> ReadSome(boost::asio::mutable_buffer buffer) override;
  boost::asio::awaitable<Transferred> ReadInto(boost::beast::flat_buffer& into,
                                               std::size_t most) override;
  boost::asio::awaitable<Transferred> Write(boost::asio::const_buffer bytes) override;
  TimedSocket& Lowest() override { return tcp_; }

 private:
  TimedSocket tcp_;
};

}  // namespace stream

#pragma once

// One connection's bytes in and out, whatever carries them: TCP, or TLS over
// it. HTTP is spoken above this, written and compiled once for both, where
// Beast's own reads and writes would be instantiated again for each stream.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/system/error_code.hpp>

#include <cstddef>

#include "pkg/stream/timed_socket.hpp"

namespace stream {

// How an operation ended, and how many bytes it moved before that.
struct Transferred {
  boost::system::error_code ec;
  std::size_t bytes = 0;
};

class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // What has arrived, at least one byte unless it fails, into buffer.
  virtual boost::asio::awaitable<Transferred> ReadSome(boost::asio::mutable_buffer buffer) = 0;

  // What has arrived, at least one byte unless it fails and at most `most`,
  // appended to `into`, whose room is made only once there are bytes to
  // read: a connection that waits for its peer holds none (a TLS stream
  // makes it first, beside the buffers of TLS itself).
  virtual boost::asio::awaitable<Transferred> ReadInto(boost::beast::flat_buffer& into,
                                                       std::size_t most) = 0;

  // All of bytes, or a failure.
  virtual boost::asio::awaitable<Transferred> Write(boost::asio::const_buffer bytes) = 0;

  // The TCP connection at the bottom, whose deadline bounds every operation
  // above.
  virtual TimedSocket& Lowest() = 0;
};

}  // namespace stream

#include "pkg/stream/plain_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace stream {
namespace {
constexpr auto kAwaitResult = boost::asio::as_tuple(boost::asio::use_awaitable);
}

boost::asio::awaitable<Transferred> PlainStream::ReadSome(boost::asio::mutable_buffer buffer) {
  auto [ec, got] = co_await tcp_.async_read_some(buffer, kAwaitResult);
  co_return Transferred{ec, got};
}

boost::asio::awaitable<Transferred> PlainStream::Write(boost::asio::const_buffer bytes) {
  auto [ec, written] = co_await boost::asio::async_write(tcp_, bytes, kAwaitResult);
  co_return Transferred{ec, written};
}

}  // namespace stream

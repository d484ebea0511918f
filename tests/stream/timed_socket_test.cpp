// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>

#include <chrono>
#include <string>

#include "pkg/stream/plain_stream.hpp"
#include "pkg/stream/timed_socket.hpp"
#include "tests/support/await.hpp"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
using namespace std::chrono_literals;

constexpr auto kAwaitResult = asio::as_tuple(asio::use_awaitable);

// Both ends of a loopback connection on the test loop: ours, with its
// deadline, and the peer's plain socket.
struct Pair {
  stream::PlainStream ours{stream::TimedSocket(support::TestLoop().get_executor())};
  tcp::socket peer{support::TestLoop()};

  Pair() {
    tcp::acceptor acceptor(support::TestLoop(),
                           tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    ours.Lowest().socket().connect(acceptor.local_endpoint());
    acceptor.accept(peer);
  }

  void PeerSends(const std::string& bytes) { asio::write(peer, asio::buffer(bytes)); }
};

asio::awaitable<void> sleepFor(std::chrono::milliseconds length) {
  asio::steady_timer timer(co_await asio::this_coro::executor, length);
  co_await timer.async_wait(kAwaitResult);
}

asio::awaitable<stream::Transferred> readSome(stream::ByteStream& bytes, std::string& into) {
  into.resize(64);
  stream::Transferred read = co_await bytes.ReadSome(asio::buffer(into));
  into.resize(read.bytes);
  co_return read;
}

TEST(TimedSocket, EndsAReadThatRunsPastItsDeadline) {
  Pair pair;
  pair.ours.Lowest().expires_after(20ms);
  std::string got;
  stream::Transferred read = support::Await(readSome(pair.ours, got));
  EXPECT_EQ(read.ec, boost::beast::error::timeout);
  // And with it the connection, as Beast's stream does.
  EXPECT_FALSE(pair.ours.Lowest().socket().is_open());
}

TEST(TimedSocket, RefusesAnOperationStartedAfterItsDeadline) {
  Pair pair;
  pair.ours.Lowest().expires_after(1ms);
  support::Await(sleepFor(20ms));
  pair.PeerSends("late");
  std::string got;
  EXPECT_EQ(support::Await(readSome(pair.ours, got)).ec, boost::beast::error::timeout);
  EXPECT_EQ(support::Await(pair.ours.Write(asio::buffer(std::string("x")))).ec,
            boost::beast::error::timeout);
}

// A kept connection: the deadline of its last request passes while nothing
// is under way, and the next request, with a deadline of its own, uses it.
TEST(TimedSocket, KeepsAnIdleConnectionPastAnOldDeadline) {
  Pair pair;
  pair.ours.Lowest().expires_after(1ms);
  support::Await(sleepFor(20ms));
  pair.ours.Lowest().expires_after(10s);
  pair.PeerSends("still here");
  std::string got;
  stream::Transferred read = support::Await(readSome(pair.ours, got));
  EXPECT_FALSE(read.ec) << read.ec.message();
  EXPECT_EQ(got, "still here");
}

// A deadline set again replaces the one before.
TEST(TimedSocket, ADeadlineSetAgainReplacesTheLast) {
  Pair pair;
  pair.ours.Lowest().expires_after(1ms);
  pair.ours.Lowest().expires_after(10s);
  asio::co_spawn(
      support::TestLoop(),
      [&]() -> asio::awaitable<void> {
        co_await sleepFor(30ms);
        pair.PeerSends("answer");
      },
      asio::detached);
  std::string got;
  stream::Transferred read = support::Await(readSome(pair.ours, got));
  EXPECT_FALSE(read.ec) << read.ec.message();
  EXPECT_EQ(got, "answer");
}

TEST(TimedSocket, CancelEndsWhatIsUnderWayWithoutATimeout) {
  Pair pair;
  pair.ours.Lowest().expires_after(10s);
  asio::co_spawn(
      support::TestLoop(),
      [&]() -> asio::awaitable<void> {
        co_await sleepFor(10ms);
        pair.ours.Lowest().cancel();
      },
      asio::detached);
  std::string got;
  EXPECT_EQ(support::Await(readSome(pair.ours, got)).ec, asio::error::operation_aborted);
}

// Many connections waiting at once hold no room for what they wait for.
TEST(PlainStream, ReadIntoMakesRoomOnlyOnceBytesCome) {
  Pair pair;
  pair.ours.Lowest().expires_after(10s);
  boost::beast::flat_buffer into;
  std::size_t roomWhileWaiting = 1;
  asio::co_spawn(
      support::TestLoop(),
      [&]() -> asio::awaitable<void> {
        co_await sleepFor(10ms);
        roomWhileWaiting = into.capacity();
        pair.PeerSends("reply");
      },
      asio::detached);
  stream::Transferred read = support::Await(pair.ours.ReadInto(into, 1024));
  EXPECT_FALSE(read.ec) << read.ec.message();
  EXPECT_EQ(roomWhileWaiting, 0U);
  EXPECT_EQ(read.bytes, 5U);
  const auto data = into.data();
  EXPECT_EQ(std::string(static_cast<const char*>(data.data()), data.size()), "reply");

  // At most what was asked for, the rest left for the next read.
  pair.PeerSends("0123456789");
  boost::beast::flat_buffer some;
  EXPECT_EQ(support::Await(pair.ours.ReadInto(some, 4)).bytes, 4U);
  EXPECT_EQ(support::Await(pair.ours.ReadInto(some, 64)).bytes, 6U);

  // The end of the connection is told as such.
  pair.peer.close();
  boost::beast::flat_buffer none;
  EXPECT_EQ(support::Await(pair.ours.ReadInto(none, 64)).ec, asio::error::eof);
}

}  // namespace

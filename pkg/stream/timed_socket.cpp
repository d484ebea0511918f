#include "pkg/stream/timed_socket.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

namespace stream {

namespace asio = boost::asio;
using boost::system::error_code;

struct TimedSocket::Core {
  explicit Core(asio::ip::tcp::socket connection)
      : socket(std::move(connection)), timer(socket.get_executor()) {}

  asio::ip::tcp::socket socket;
  asio::steady_timer timer;
  Clock::time_point deadline = Clock::time_point::max();
  // Which deadline the timer waits for: a handler of one that was replaced
  // meanwhile does nothing, even where it had already fired.
  unsigned generation = 0;
  // The deadline has passed: what it ended, and what starts after it, fails.
  bool expired = false;
  int underWay = 0;
};

TimedSocket::TimedSocket(const asio::any_io_executor& executor)
    : TimedSocket(asio::ip::tcp::socket(executor)) {}
TimedSocket::TimedSocket(asio::ip::tcp::socket socket)
    : core_(std::make_shared<Core>(std::move(socket))) {}
TimedSocket::TimedSocket(TimedSocket&&) noexcept = default;
TimedSocket& TimedSocket::operator=(TimedSocket&&) noexcept = default;
TimedSocket::~TimedSocket() = default;

asio::ip::tcp::socket& TimedSocket::socket() { return core_->socket; }
asio::any_io_executor TimedSocket::get_executor() { return core_->socket.get_executor(); }

void TimedSocket::expires_at(Clock::time_point deadline) {
  Core& core = *core_;
  core.deadline = deadline;
  core.expired = false;
  const unsigned generation = ++core.generation;
  core.timer.expires_at(deadline);
  core.timer.async_wait([weak = std::weak_ptr<Core>(core_), generation](const error_code& ec) {
    std::shared_ptr<Core> alive = weak.lock();
    if (ec || !alive || alive->generation != generation) return;
    alive->expired = true;
    // As Beast's stream does: the connection is of no use after a timeout.
    error_code ignored;
    if (alive->underWay > 0) alive->socket.close(ignored);
  });
}

void TimedSocket::expires_after(Clock::duration limit) { expires_at(Clock::now() + limit); }

void TimedSocket::expires_never() {
  Core& core = *core_;
  ++core.generation;
  core.deadline = Clock::time_point::max();
  core.expired = false;
  // A wait still under way is of the deadline just dropped; cancelling it
  // cannot fail but for a broken loop, where it no longer matters.
  try {
    core.timer.cancel();
  } catch (...) {
  }
}

void TimedSocket::cancel() {
  error_code ignored;
  core_->socket.cancel(ignored);
}

void TimedSocket::close() {
  error_code ignored;
  core_->socket.close(ignored);
  expires_never();
}

TimedSocket::Operation::Operation(TimedSocket& socket) : core_(socket.core_) { ++core_->underWay; }

TimedSocket::Operation::~Operation() { --core_->underWay; }

bool TimedSocket::Operation::TooLate() const {
  return core_->expired || Clock::now() >= core_->deadline;
}

error_code TimedSocket::Operation::Ended(error_code ec) const {
  if (ec && core_->expired) return boost::beast::error::timeout;
  return ec;
}

}  // namespace stream

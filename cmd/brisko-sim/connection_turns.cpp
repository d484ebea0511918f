#include "cmd/brisko-sim/connection_turns.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>

namespace sim {

namespace asio = boost::asio;

ConnectionTurns::Seat::Seat(ConnectionTurns& turns, const asio::any_io_executor& executor)
    : turns_(turns), wake_(executor, std::chrono::steady_clock::time_point::max()) {
  ++turns_.open_;
}

// Only unlinks: at shutdown the other seats may be gone already, so none
// is woken.
ConnectionTurns::Seat::~Seat() {
  turns_.forget(*this);
  --turns_.open_;
}

asio::awaitable<void> ConnectionTurns::Seat::Take() {
  if (turns_.holder_ == this) co_return;
  if (turns_.holder_ == nullptr || turns_.holder_idle_) {
    turns_.holder_ = this;
    turns_.holder_idle_ = false;
    co_return;
  }
  turns_.waiting_.push_back(this);
  // passOn cancels the wait when the turn comes.
  boost::system::error_code ec;
  co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

void ConnectionTurns::Seat::SetIdle() {
  if (turns_.holder_ != this) return;
  if (turns_.waiting_.empty()) {
    turns_.holder_idle_ = true;
  } else {
    turns_.passOn();
  }
}

bool ConnectionTurns::Seat::SetBusy() {
  if (turns_.holder_ != this) return false;
  turns_.holder_idle_ = false;
  return true;
}

void ConnectionTurns::Seat::Leave() {
  bool held = turns_.holder_ == this;
  turns_.forget(*this);
  if (held) turns_.passOn();
}

void ConnectionTurns::passOn() {
  holder_ = nullptr;
  holder_idle_ = false;
  if (waiting_.empty()) return;
  holder_ = waiting_.front();
  waiting_.pop_front();
  holder_->wake_.cancel();
}

void ConnectionTurns::forget(Seat& seat) {
  if (holder_ == &seat) {
    holder_ = nullptr;
    holder_idle_ = false;
  }
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &seat), waiting_.end());
}

}  // namespace sim

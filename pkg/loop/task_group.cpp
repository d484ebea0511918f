#include "pkg/loop/task_group.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace loop {

namespace asio = boost::asio;

TaskGroup::TaskGroup(const asio::any_io_executor& executor)
    : executor_(executor), idle_(executor) {}

void TaskGroup::Spawn(asio::awaitable<void> task) {
  ++running_;
  asio::co_spawn(executor_, std::move(task), [this](std::exception_ptr e) { ended(e); });
}

void TaskGroup::ended(std::exception_ptr e) {
  if (e && !failure_) failure_ = e;
  if (--running_ == 0) idle_.cancel();
}

asio::awaitable<void> TaskGroup::Wait() {
  while (running_ > 0) {
    idle_.expires_at(asio::steady_timer::time_point::max());
    co_await idle_.async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

}  // namespace loop

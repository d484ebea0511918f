#pragma once

// Coroutines that run side by side on one event loop, and one that waits
// for all of them.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstddef>
#include <exception>

namespace loop {

class TaskGroup {
 public:
  explicit TaskGroup(const boost::asio::any_io_executor& executor);
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts task on the group's executor; it counts as running until it ends.
  void Spawn(boost::asio::awaitable<void> task);
  // The same for a task that gives a value, which done(value) is told when
  // the task ends without an exception; no coroutine of the caller's
  // waits for it.
  template <class T, class Done>
  void Spawn(boost::asio::awaitable<T> task, Done done) {
    ++running_;
    boost::asio::co_spawn(executor_, std::move(task),
                          [this, done = std::move(done)](std::exception_ptr e, T value) mutable {
                            if (!e) done(std::move(value));
                            ended(e);
                          });
  }

  // Ends once no task of the group runs, those spawned while it waits
  // included. The group must outlive its tasks.
  boost::asio::awaitable<void> Wait();

  // The first exception that ended a task, if any: tasks are meant to give
  // their failures as values, so one is a fault of the caller's.
  std::exception_ptr Failure() const { return failure_; }

 private:
  void ended(std::exception_ptr e);

  boost::asio::any_io_executor executor_;
  std::size_t running_ = 0;
  boost::asio::steady_timer idle_;
  std::exception_ptr failure_;
};

}  // namespace loop

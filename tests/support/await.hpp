#pragma once

// Coroutines of the library run to their end in a test.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <optional>

namespace support {

// The event loop of a test binary's requests: one for all of its tests, so
// that a unit handle keeps its connection from one call to the next.
inline boost::asio::io_context& TestLoop() {
  static boost::asio::io_context io(1);
  return io;
}

// Runs task on the test loop until it ends, and gives what it gave; an
// exception it ends with is thrown here.
template <class T>
T Await(boost::asio::awaitable<T> task) {
  auto& io = TestLoop();
  std::optional<T> result;
  std::exception_ptr failure;
  boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
    failure = e;
    if (!e) result.emplace(std::move(value));
  });
  io.restart();
  while (!result && !failure && io.run_one() > 0) {
  }
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

inline void Await(boost::asio::awaitable<void> task) {
  auto& io = TestLoop();
  bool done = false;
  std::exception_ptr failure;
  boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e) {
    failure = e;
    done = true;
  });
  io.restart();
  while (!done && io.run_one() > 0) {
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace support

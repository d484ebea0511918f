#pragma once

// A TCP socket whose operations end at a deadline, as Beast's tcp_stream
// ends them, with one timer per connection armed once per deadline rather
// than a timer and an operation state allocated for every read and write:
// a program with hundreds of connections waiting at once pays for none of
// that while they wait.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <memory>

namespace stream {

class TimedSocket {
  // The socket, its timer and its deadline; shared with the timer's handler,
  // which may run after the socket is gone, and with the operations under
  // way.
  struct Core;

 public:
  using Clock = std::chrono::steady_clock;

  explicit TimedSocket(const boost::asio::any_io_executor& executor);
  explicit TimedSocket(boost::asio::ip::tcp::socket socket);
  TimedSocket(TimedSocket&&) noexcept;
  TimedSocket& operator=(TimedSocket&&) noexcept;
  ~TimedSocket();

  boost::asio::ip::tcp::socket& socket();
  boost::asio::any_io_executor get_executor();

  // The deadline of every operation from now on: one under way at the
  // deadline is ended (the socket closed), and one started after it fails
  // at once, each with beast::error::timeout. Setting it again replaces it.
  void expires_at(Clock::time_point deadline);
  void expires_after(Clock::duration limit);
  void expires_never();
  // Ends the operations under way, with operation_aborted.
  void cancel();
  // Closes the socket and drops the deadline; never throws.
  void close();

  // One operation of the layers above, from its start to its end: the
  // deadline ends only what is under way. Made before the operation starts.
  class Operation {
   public:
    explicit Operation(TimedSocket& socket);
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    ~Operation();

    // Whether the deadline had passed before the operation could start.
    bool TooLate() const;
    // How the operation ended, as its caller should see it: whatever the
    // deadline ended is beast::error::timeout.
    boost::system::error_code Ended(boost::system::error_code ec) const;

   private:
    // Shared, so that a frame destroyed after its connection ends cleanly.
    std::shared_ptr<Core> core_;
  };

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace stream

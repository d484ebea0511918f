#pragma once

// Asio needs <utility> first under g++ 12 with C++20.
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstddef>
#include <deque>

namespace sim {

// Which connection the unit serves: one request at a time, connections in
// the order they came. One that is idle between requests gives the turn at
// once to one that waits, and must wait for it again for a next request;
// so clients that open a connection per request never wait for an idle
// one to time out.
class ConnectionTurns {
 public:
  // One connection's place; it gives up its turn and leaves the line when
  // destroyed.
  class Seat {
   public:
    Seat(ConnectionTurns& turns, const boost::asio::any_io_executor& executor);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // Waits until this connection holds the turn: at once when nobody holds
    // it or its holder is idle, else after those that came earlier.
    boost::asio::awaitable<void> Take();
    // After an answer: hands the turn on if a connection waits for it, and
    // otherwise lets the next one to come take it.
    void SetIdle();
    // A request has come: true when this connection holds the turn still.
    bool SetBusy();
    // Hands the turn to the connection that waited longest.
    void Leave();

   private:
    friend class ConnectionTurns;
    ConnectionTurns& turns_;
    boost::asio::steady_timer wake_;
  };

  // The connections open: serving, waiting, or idle.
  std::size_t Open() const { return open_; }

 private:
  void passOn();
  void forget(Seat& seat);

  Seat* holder_ = nullptr;
  bool holder_idle_ = false;
  std::deque<Seat*> waiting_;
  std::size_t open_ = 0;
};

}  // namespace sim

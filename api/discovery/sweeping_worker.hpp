#pragma once

// The unicast sweep of the ranges discovery was given, beside the
// broadcasts, and the units that answer it.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <vector>

#include "api/discovery/polling_worker.hpp"
#include "api/discovery/sweep_range.hpp"

namespace daikin::detail {

// How fast a sweep sends: never more than 10,000 datagrams in any second,
// in bursts of at most kSweepBurst, so that a /20 takes 0.41 s. Home routers
// and Wi-Fi access points take that, where 4094 datagrams at once may
// overrun their queues or look like a flood. The spacing leaves room for
// one burst in every second's share.
inline constexpr int kSweepBurst = 10;
inline constexpr std::chrono::nanoseconds kSweepSpacing =
    std::chrono::nanoseconds(std::chrono::seconds(1)) / (10'000 - kSweepBurst);

// When each datagram of a sweep may go: one kSweepSpacing after the last
// one's turn, and after a hold-up (a loaded machine) no more than
// kSweepBurst at once to catch up.
class SweepPacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit SweepPacer(Clock::time_point start) : next_(start) {}

  // The earliest the next datagram may go, seen at `now`.
  Clock::time_point Due(Clock::time_point now);
  // Books the next datagram as sent.
  void Sent() { next_ += kSweepSpacing; }

 private:
  Clock::time_point next_;
};

// Makes poller.count sweeps of the ranges (already checked), each a
// discovery request to every host of them paced by sweepSlot, reading
// answers into the unit table meanwhile and for poller.interval after the
// last request. A failed send is no line of its own: a range whose sends
// failed gets one warning with the count and the first reason, and with
// verbose every range gets one debug line with the datagrams sent to it and
// the units of it in the table. Returns when done or at the deadline.
boost::asio::awaitable<void> sweepingWorker(Poller& poller, std::vector<SweepRange> ranges);

}  // namespace daikin::detail

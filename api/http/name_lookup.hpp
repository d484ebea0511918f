#pragma once

// Host names to addresses, through the system's name service, on the event
// loop and within a deadline.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace daikin::http {

struct Lookup {
  std::vector<boost::asio::ip::tcp::endpoint> endpoints;
  bool timedOut = false;
  // Why no address came, in the words the tool prints ("no such host");
  // empty when there are endpoints or the lookup timed out.
  std::string cause;
};

// Looks host up for port. getaddrinfo cannot be interrupted, so a lookup
// still running at the deadline is given up and left to end on the
// resolver's thread; its result then goes nowhere.
boost::asio::awaitable<Lookup> lookUp(std::string host, std::uint16_t port,
                                      std::chrono::steady_clock::time_point deadline);

// How many lookups are under way, those given up included. An io_context
// that is destroyed joins the resolver's thread, and so waits for them: a
// process about to end leaves it be while this is not zero.
int LookupsStillRunning();

}  // namespace daikin::http

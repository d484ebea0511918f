#pragma once

// The polls of one broadcast address, and the units that answer them.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api/daikin.hpp"
#include "api/discovery/answer.hpp"
#include "api/discovery/discovery_socket.hpp"
#include "api/discovery/interfaces.hpp"
#include "api/discovery/sender_filter.hpp"

namespace daikin::detail {

inline constexpr std::string_view kDiscoveryRequest = "DAIKIN_UDP/common/basic_info";
// A read that keeps failing at once would otherwise spin for ever.
inline constexpr int kReadFailuresEndingAPoll = 5;

// What the polling workers of one discovery share: the socket, the settings,
// and the unit table. They are coroutines of one event loop, so the table
// needs no lock.
struct Poller {
  DiscoverySocket& socket;
  const SenderFilter& senders;
  std::unordered_map<std::string, Daikin>& devices;
  std::size_t maxUnits;
  std::chrono::nanoseconds interval;
  std::int64_t count;
  // No poll reads past it.
  std::chrono::steady_clock::time_point deadline;
  bool verbose;
  // Called with each unit as it is added, with its answer; may be empty.
  std::function<void(Daikin&, const DiscoveryAnswer&)> found;
  // Whether more than maxUnits answered, so that the warning is written once.
  bool full = false;
};

// Makes poller.count polls of the broadcast address, and adds every sender
// of an answer that the filter admits to poller.devices, handing each new
// unit to poller.found. Returns when the polls are done or the deadline has
// passed, whatever happened.
boost::asio::awaitable<void> pollingWorker(Poller& poller, Ipv4Address broadcast);

// Reads answers into the unit table, as a poll does, until none has come
// for `idle`, `until` has passed or the deadline has. False when reads kept
// failing (kReadFailuresEndingAPoll in a row), so that the caller stops
// reading.
boost::asio::awaitable<bool> listen(Poller& poller, std::chrono::nanoseconds idle,
                                    std::chrono::steady_clock::time_point until);

}  // namespace daikin::detail

#pragma once

// The clock of the key=value interfaces (classic, secure, AirBase): read
// from get_datetime and set with notify_date_time, under the kind's prefix.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <string_view>

#include "api/error.hpp"
#include "api/http/transport.hpp"
#include "api/records/clock_info.hpp"

namespace daikin::detail {

// GETs PREFIX/common/get_datetime into out.
boost::asio::awaitable<Error> readClock(http::Transport& transport, std::string_view prefix,
                                        ClockInfo& out);

// GETs PREFIX/common/notify_date_time?date=…&zone=GMT&time=… with the
// moment utc; the unit must confirm it with ret=OK (pydaikin's set_clock).
boost::asio::awaitable<Error> writeClock(http::Transport& transport, std::string_view prefix,
                                         std::chrono::system_clock::time_point utc);

}  // namespace daikin::detail

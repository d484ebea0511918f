#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "api/error.hpp"
#include "api/key_value/reply.hpp"

namespace daikin {

// A unit's clock, from /common/get_datetime (an AirBase unit's under
// /skyfi): `ret=OK,sta=2,cur=2023/8/27 21:54:1,reg=eu,dst=1,zone=313`.
struct ClockInfo {
  // sta=0: the unit was never told the time (it never reached its maker's
  // cloud), and keeps no energy figures until it is. A reply without sta
  // says nothing of it, and is taken as set.
  bool NotSet = false;
  // cur as the unit sent it; "-" while it is not set.
  std::string Current;

  Error populate(const ReplyMap& reply);
  // The date of Current, which units write without leading zeros
  // ("2023/8/27 21:54:1"); none for "-" or a text that names no real day.
  std::optional<std::chrono::year_month_day> Date() const;
};

// The query of /common/notify_date_time that sets a unit's clock to the
// moment `utc`, in UTC as the zone says:
// "date=2026/01/04&zone=GMT&time=09:05:07".
std::string ClockQuery(std::chrono::system_clock::time_point utc);

}  // namespace daikin

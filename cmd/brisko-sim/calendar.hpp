#pragma once

#include <chrono>
#include <ctime>

namespace sim {

// The unit's clock: the local date and time it keeps, as it shows them.
struct LocalTime {
  std::chrono::year_month_day date{std::chrono::year(2024), std::chrono::June, std::chrono::day(1)};
  int hour = 12;
  int minute = 0;
  int second = 0;

  // Days since 1970-01-01; days before the date are smaller.
  std::chrono::sys_days Day() const { return std::chrono::sys_days(date); }
  // 0 for Sunday to 6 for Saturday, as units count the days of the week.
  int Weekday() const;
};

// The host's local time at `when`, which the unit takes as its own.
LocalTime LocalTimeOf(std::time_t when);

}  // namespace sim

#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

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
  int MinuteOfDay() const { return hour * 60 + minute; }

  // The same moment as seconds of a local clock, and back.
  std::chrono::local_seconds Seconds() const;
  static LocalTime At(std::chrono::local_seconds seconds);
};

// The host's local time at `when`, which the unit takes as its own.
LocalTime LocalTimeOf(std::time_t when);

// "2027-01-04T12:00:00", the local time --clock names: none unless the
// text is of that form and names a real day and time.
std::optional<LocalTime> ParseLocalTime(std::string_view text);

// Whether the unit knows the time. An adapter that never reached its
// maker's cloud was never told it: it answers sta=0, and ret=NG to the
// energy reads, until notify_date_time tells it (pydaikin pull request
// #161).
enum class ClockState {
  kSet,       // from the start, as most units: sta=2 (pydaikin's capture)
  kUnset,     // sta=0
  kNotified,  // set by notify_date_time: sta=1 (pydaikin pull request #161)
};

// get_datetime's sta for the state.
int StaOf(ClockState state);

// Whether a notify_date_time query's date and time are in the form
// clients send them, "2026/01/04" and "09:05:07", and name a real day.
bool IsNotifiedTime(std::string_view date, std::string_view time);

}  // namespace sim

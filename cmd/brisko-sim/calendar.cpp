#include "cmd/brisko-sim/calendar.hpp"

namespace sim {

int LocalTime::Weekday() const {
  return static_cast<int>(std::chrono::weekday(Day()).c_encoding());
}

LocalTime LocalTimeOf(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  LocalTime time;
  time.date = std::chrono::year(local.tm_year + 1900) /
              std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
              std::chrono::day(static_cast<unsigned>(local.tm_mday));
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  // A leap second shows as the last second of its minute.
  time.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return time;
}

}  // namespace sim

#include "cmd/brisko-sim/calendar.hpp"

#include <charconv>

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

namespace {

// The digits of text from start, exactly size of them, as a number.
bool digitsAt(std::string_view text, size_t start, size_t size, int& out) {
  if (start + size > text.size()) return false;
  const char* first = text.data() + start;
  for (size_t i = 0; i < size; ++i) {
    if (first[i] < '0' || first[i] > '9') return false;
  }
  return std::from_chars(first, first + size, out).ec == std::errc();
}

}  // namespace

int StaOf(ClockState state) {
  switch (state) {
    case ClockState::kUnset:
      return 0;
    case ClockState::kNotified:
      return 1;
    case ClockState::kSet:
      break;
  }
  return 2;
}

bool IsNotifiedTime(std::string_view date, std::string_view time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool shaped = date.size() == 10 && date[4] == '/' && date[7] == '/' && time.size() == 8 &&
                time[2] == ':' && time[5] == ':' && digitsAt(date, 0, 4, year) &&
                digitsAt(date, 5, 2, month) && digitsAt(date, 8, 2, day) &&
                digitsAt(time, 0, 2, hour) && digitsAt(time, 3, 2, minute) &&
                digitsAt(time, 6, 2, second);
  if (!shaped) return false;
  std::chrono::year_month_day ymd{std::chrono::year(year),
                                  std::chrono::month(static_cast<unsigned>(month)),
                                  std::chrono::day(static_cast<unsigned>(day))};
  return ymd.ok() && hour < 24 && minute < 60 && second < 60;
}

}  // namespace sim

#include "cmd/brisko-sim/calendar.hpp"

#include <charconv>
#include <string>

namespace sim {

int LocalTime::Weekday() const {
  return static_cast<int>(std::chrono::weekday(Day()).c_encoding());
}

std::chrono::local_seconds LocalTime::Seconds() const {
  using namespace std::chrono;
  return local_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

LocalTime LocalTime::At(std::chrono::local_seconds seconds) {
  using namespace std::chrono;
  local_days day = floor<days>(seconds);
  hh_mm_ss<std::chrono::seconds> time(seconds - day);
  LocalTime at;
  at.date = year_month_day(day);
  at.hour = static_cast<int>(time.hours().count());
  at.minute = static_cast<int>(time.minutes().count());
  at.second = static_cast<int>(time.seconds().count());
  return at;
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

std::optional<LocalTime> ParseLocalTime(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool shaped = text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
                text[13] == ':' && text[16] == ':' && digitsAt(text, 0, 4, year) &&
                digitsAt(text, 5, 2, month) && digitsAt(text, 8, 2, day) &&
                digitsAt(text, 11, 2, hour) && digitsAt(text, 14, 2, minute) &&
                digitsAt(text, 17, 2, second);
  if (!shaped) return std::nullopt;
  LocalTime time;
  time.date = std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
              std::chrono::day(static_cast<unsigned>(day));
  if (!time.date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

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
  if (date.size() != 10 || date[4] != '/' || date[7] != '/') return false;
  // --clock's form, but for the "/" of the date and the time apart.
  std::string text(date);
  text[4] = text[7] = '-';
  text += 'T';
  text += time;
  return ParseLocalTime(text).has_value();
}

}  // namespace sim

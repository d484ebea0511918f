#include "api/records/clock_info.hpp"

#include <fmt/format.h>

#include <array>
#include <ctime>
#include <string_view>

#include "api/key_value/fill.hpp"

namespace daikin {

Error ClockInfo::populate(const ReplyMap& reply) {
  using Rule = detail::KeyRule<ClockInfo>;
  static constexpr std::array<Rule, 3> kRules = {{
      {"ret", detail::checkRet<ClockInfo>},
      {"sta",
       [](ClockInfo& r, std::string_view, std::string_view v) {
         r.NotSet = v == "0";
         return Error();
       }},
      {"cur",
       [](ClockInfo& r, std::string_view, std::string_view v) {
         r.Current = v;
         return Error();
       }},
  }};
  return detail::fill<ClockInfo>(*this, reply, kRules);
}

std::optional<std::chrono::year_month_day> ClockInfo::Date() const {
  // Year, month and day, each one to four digits, before the first blank.
  std::string_view date = std::string_view(Current).substr(0, Current.find(' '));
  unsigned parts[3] = {};
  std::size_t part = 0;
  std::size_t digits = 0;
  for (char c : date) {
    if (c == '/' && digits > 0 && part < 2) {
      ++part;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 4) {
      parts[part] = parts[part] * 10 + static_cast<unsigned>(c - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || digits == 0) return std::nullopt;
  std::chrono::year_month_day day{std::chrono::year(static_cast<int>(parts[0])),
                                  std::chrono::month(parts[1]), std::chrono::day(parts[2])};
  if (!day.ok()) return std::nullopt;
  return day;
}

std::string ClockQuery(std::chrono::system_clock::time_point utc) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(utc);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return fmt::format("date={:04}/{:02}/{:02}&zone=GMT&time={:02}:{:02}:{:02}", parts.tm_year + 1900,
                     parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

}  // namespace daikin

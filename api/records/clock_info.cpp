#include "api/records/clock_info.hpp"

#include <fmt/format.h>

#include <array>
#include <ctime>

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

std::string ClockQuery(std::chrono::system_clock::time_point utc) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(utc);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return fmt::format("date={:04}/{:02}/{:02}&zone=GMT&time={:02}:{:02}:{:02}", parts.tm_year + 1900,
                     parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

}  // namespace daikin

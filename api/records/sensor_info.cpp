#include "api/records/sensor_info.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>

#include "api/key_value/fill.hpp"

namespace daikin {

Error SensorInfo::populate(const ReplyMap& reply) {
  using Rule = detail::KeyRule<SensorInfo>;
  static constexpr std::array<Rule, 4> kRules = {{
      {"ret", detail::checkRet<SensorInfo>},
      {"htemp", [](SensorInfo& r, std::string_view k,
                   std::string_view v) { return r.HomeTemperature.decode(k, v); }},
      {"otemp", [](SensorInfo& r, std::string_view k,
                   std::string_view v) { return r.OutsideTemperature.decode(k, v); }},
      {"hhum", [](SensorInfo& r, std::string_view k,
                  std::string_view v) { return r.Humidity.decode(k, v); }},
  }};
  return detail::fill<SensorInfo>(*this, reply, kRules);
}

std::vector<std::string> SensorInfo::Lines() const {
  return {"Inside temperature: " + HomeTemperature.String(),
          "Inside humidity: " + Humidity.String(),
          "Outside temperature: " + OutsideTemperature.String()};
}

std::string SensorInfo::String() const { return fmt::format("{}", fmt::join(Lines(), "\n")); }

}  // namespace daikin

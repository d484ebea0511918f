#include "api/classic/sensor_info.hpp"

#include <array>

#include "api/classic/fill.hpp"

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

std::string SensorInfo::String() const {
  return "Inside temperature: " + HomeTemperature.String() +
         "\nInside humidity: " + Humidity.String() +
         "\nOutside temperature: " + OutsideTemperature.String();
}

}  // namespace daikin

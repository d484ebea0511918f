#include "api/control_info.hpp"

#include <array>

#include "api/fill.hpp"

namespace daikin {

Error ControlInfo::populate(const ReplyMap& reply) {
  using Rule = detail::KeyRule<ControlInfo>;
  static constexpr std::array<Rule, 7> kRules = {{
      {"ret", detail::checkRet<ControlInfo>},
      {"pow",
       [](ControlInfo& r, std::string_view, std::string_view v) { return r.Power.decode(v); }},
      {"mode",
       [](ControlInfo& r, std::string_view, std::string_view v) { return r.Mode.Decode(v); }},
      {"f_rate",
       [](ControlInfo& r, std::string_view, std::string_view v) { return r.Fan.Decode(v); }},
      {"f_dir",
       [](ControlInfo& r, std::string_view, std::string_view v) { return r.FanDir.decode(v); }},
      {"stemp", [](ControlInfo& r, std::string_view k,
                   std::string_view v) { return r.Temperature.decode(k, v); }},
      {"shum", [](ControlInfo& r, std::string_view k,
                  std::string_view v) { return r.Humidity.decode(k, v); }},
  }};
  return detail::fill<ControlInfo>(*this, reply, kRules);
}

std::string ControlInfo::String() const {
  return "Power: " + Power.String() + "\nMode: " + Mode.String() +
         "\nSet temperature: " + Temperature.String() + "\nSet humidity: " + Humidity.String() +
         "\nFan speed: " + Fan.String() + "\nFan louvre: " + FanDir.String();
}

std::string ControlInfo::urlValues() const {
  return Power.setUrlValues() + "&" + Mode.setUrlValues() + "&" + Fan.setUrlValues() + "&" +
         FanDir.setUrlValues() + "&" + Temperature.setUrlValues() + "&" + Humidity.setUrlValues();
}

}  // namespace daikin

#include "api/records/sensor_info.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>

#include "api/key_value/fill.hpp"

namespace daikin {
namespace {

// Room units' compressors run up to about 100 Hz; BRP069 adapters that
// measure nothing send 999, which this leaves out with any other number no
// compressor runs at.
constexpr ReadingBounds kCompressorHz = {0, 500};
// Tenths of a kW: 40 kW, ten times what the largest room unit draws, as
// the bound on a day's energy.
constexpr ReadingBounds kPowerTenthsOfKw = {0, 400};

}  // namespace

Error SensorInfo::populate(const ReplyMap& reply) {
  using Rule = detail::KeyRule<SensorInfo>;
  static constexpr std::array<Rule, 7> kRules = {{
      {"ret", detail::checkRet<SensorInfo>},
      {"htemp", [](SensorInfo& r, std::string_view k,
                   std::string_view v) { return r.HomeTemperature.decode(k, v); }},
      {"otemp", [](SensorInfo& r, std::string_view k,
                   std::string_view v) { return r.OutsideTemperature.decode(k, v); }},
      {"hhum", [](SensorInfo& r, std::string_view k,
                  std::string_view v) { return r.Humidity.decode(k, v); }},
      {"cmpfreq", detail::readingOf<SensorInfo, &SensorInfo::CompressorHz, kCompressorHz>},
      {"mompow", detail::readingOf<SensorInfo, &SensorInfo::PowerNow, kPowerTenthsOfKw>},
      {"err", detail::readingOf<SensorInfo, &SensorInfo::ErrorCode, kErrorCodeBounds>},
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

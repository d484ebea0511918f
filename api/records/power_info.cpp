#include "api/records/power_info.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "api/key_value/fill.hpp"
#include "api/values/numbers.hpp"

namespace daikin {

Error PowerInfo::populate(const ReplyMap& reply) {
  using Rule = detail::KeyRule<PowerInfo>;
  static constexpr std::array<Rule, 3> kRules = {{
      {"ret", detail::checkRet<PowerInfo>},
      {"curr_day_cool", [](PowerInfo& r, std::string_view k,
                           std::string_view v) { return detail::dayTotal(k, v, r.DayCool); }},
      {"curr_day_heat", [](PowerInfo& r, std::string_view k,
                           std::string_view v) { return detail::dayTotal(k, v, r.DayHeat); }},
  }};
  return detail::fill<PowerInfo>(*this, reply, kRules);
}

PowerInfo PowerInfo::NotReported() {
  PowerInfo none;
  none.DayHeat.impossible = true;
  none.DayCool.impossible = true;
  return none;
}

PowerInfo PowerInfo::WithheldByUnit() {
  PowerInfo none = NotReported();
  none.Withheld = true;
  return none;
}

std::vector<std::string> PowerInfo::Lines() const {
  return {"Power consumption cooling: " + DayCool.String() + " kWh",
          "Power consumption heating: " + DayHeat.String() + " kWh"};
}

std::string PowerInfo::String() const { return fmt::format("{}", fmt::join(Lines(), "\n")); }

namespace detail {

Error dayTotal(std::string_view key, std::string_view value, KWattHours& target) {
  constexpr std::size_t kHours = 24;
  std::array<std::string_view, kHours> elements;
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    std::size_t slash = value.find('/', start);
    if (count < kHours) elements[count] = value.substr(start, slash - start);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  ++count;
  if (count != kHours) {
    return Error::New(fmt::format("expected 24 elements in day power data, got {}", count));
  }

  // Summed as unsigned so that an overflowing total wraps as two's complement.
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kHours; ++i) {
    std::int64_t tenths = 0;
    if (auto err = readInteger(elements[i], tenths)) {
      return Error::New(
          fmt::format("error parsing day power data[{}]={}: {}", i, elements[i], err));
    }
    sum += static_cast<std::uint64_t>(tenths);
  }
  double kwh = static_cast<double>(static_cast<std::int64_t>(sum)) / 10;
  return target.decode(key, formatOneDecimal(kwh));
}

}  // namespace detail
}  // namespace daikin

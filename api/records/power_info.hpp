#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api/error.hpp"
#include "api/key_value/reply.hpp"
#include "api/values/kwh.hpp"

namespace daikin {

// Today's energy use, from /aircon/get_day_power_ex.
struct PowerInfo {
  KWattHours DayHeat;
  KWattHours DayCool;
  // The unit answered the energy read with ret=NG: it keeps no figures now,
  // as a unit whose clock was never set does. No failure of the unit.
  bool Withheld = false;

  // What a unit that keeps no energy count reports: both lines "N/A kWh",
  // as a JSON unit's count that is no reading.
  static PowerInfo NotReported();
  // A unit that answered ret=NG: the lines of NotReported, and Withheld.
  static PowerInfo WithheldByUnit();

  Error populate(const ReplyMap& reply);
  // The record's display lines, without line feeds; String() joins them
  // with line feeds.
  std::vector<std::string> Lines() const;
  std::string String() const;
};

namespace detail {

// Sums a day power value (24 hourly tenths of a kWh, "/" between them) into
// target under key; target is left as it was on failure.
Error dayTotal(std::string_view key, std::string_view value, KWattHours& target);

}  // namespace detail
}  // namespace daikin

#pragma once

// An AirBase unit's zone lists, from /skyfi/aircon/get_zone_setting, and
// the query that writes the zones' states back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/airbase/encoded_list.hpp"
#include "api/error.hpp"
#include "api/key_value/reply_map.hpp"
#include "api/records/zones.hpp"

namespace daikin::airbase {

// The lists as the unit sent them, which a zone write sends back but for
// the states of the zones in use.
class ZoneLists {
 public:
  // Reads the lists, and into `zones` the zones in use: the unit's count of
  // them (get_model_info's en_zone, `inUse`, where it says) at most, and
  // none named "-", which marks a slot as unused, or nothing.
  Error populate(const ReplyMap& reply, std::optional<std::int64_t> inUse, Zones& zones);
  // The query of /skyfi/aircon/set_zone_setting with the states of
  // `zones`, the zones populate gave: every list as the unit sent it, but
  // for the states. Fails where the unit sent a byte that cannot go back in
  // a query as it came (a blank, a control, "&", "#", "+" or a byte outside
  // ASCII), which units that encode every byte never do.
  Error urlValues(const Zones& zones, std::string& out) const;

  // Where each zone in use stands in the lists, in the order of the zones.
  const std::vector<std::size_t>& slots() const { return slots_; }

 private:
  EncodedList names_;
  EncodedList states_;
  std::vector<std::size_t> slots_;
  // Each zone's own cooling and heating setpoint, on units with linear zone
  // control; sent back as they came.
  std::optional<std::string> coolTargets_;
  std::optional<std::string> heatTargets_;
};

}  // namespace daikin::airbase

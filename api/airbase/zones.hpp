#pragma once

// The zones of an AirBase unit with a zone controller, from
// /skyfi/aircon/get_zone_setting, and the query that writes them back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/airbase/encoded_list.hpp"
#include "api/error.hpp"
#include "api/key_value/reply_map.hpp"

namespace daikin::airbase {

struct Zone {
  std::string Name;  // decoded, as the unit holds it
  bool On = false;
  std::size_t Slot = 0;  // its place in the unit's lists

  // Whether name names this zone: ASCII letters compare without case,
  // every other byte as it is.
  bool Named(std::string_view name) const;
};

// The zones a unit has, in its order, and its lists as it sent them.
struct Zones {
  // The zones in use: the unit's count of them (get_model_info's en_zone)
  // at most, and none named "-", which marks a slot as unused, or nothing.
  std::vector<Zone> InUse;

  // inUse: how many of the slots the unit uses, where it says.
  Error populate(const ReplyMap& reply, std::optional<std::int64_t> inUse);
  // "Zones: Living on, Kitchen off"; empty for a unit without zones in use.
  std::string String() const;
  // The same as the record's display lines: that one line, or none.
  std::vector<std::string> Lines() const;
  // The query of /skyfi/aircon/set_zone_setting with the states of InUse:
  // every list as the unit sent it, but for the states changed. Fails where
  // the unit sent a byte that cannot go back in a query as it came (a
  // blank, a control, "&", "#", "+" or a byte outside ASCII), which units
  // that encode every byte never do.
  Error urlValues(std::string& out) const;

 private:
  EncodedList names_;
  EncodedList states_;
  // Each zone's own cooling and heating setpoint, on units with linear zone
  // control; sent back as they came.
  std::optional<std::string> coolTargets_;
  std::optional<std::string> heatTargets_;
};

}  // namespace daikin::airbase

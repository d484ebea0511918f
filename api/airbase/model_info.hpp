#pragma once

// What an AirBase unit says it can do, from /skyfi/aircon/get_model_info.

#include <cstdint>
#include <optional>
#include <string>

#include "api/error.hpp"
#include "api/key_value/reply_map.hpp"
#include "api/values/string.hpp"

namespace daikin::airbase {

// Each capability is absent where the unit does not report it.
struct ModelInfo {
  daikin::String Model;                   // model; "NOTSUPPORT" is normal
  std::optional<bool> FanControl;         // en_frate: takes a fan setting at all
  std::optional<std::int64_t> FanSteps;   // frate_steps: 2 (low, high) or 3
  std::optional<bool> FanAuto;            // en_frate_auto: takes the automatic fan
  std::optional<std::int64_t> ZoneCount;  // en_zone: how many zones are in use
  std::optional<bool> LinearZones;        // en_linear_zone: its zones set the fan
  std::optional<bool> Dry;                // en_dry: has a dehumidify mode
  std::optional<bool> PowerNow;           // en_mompow: sends the power drawn now

  Error populate(const ReplyMap& reply);
};

}  // namespace daikin::airbase

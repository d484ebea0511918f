#pragma once

#include <optional>

#include "api/classic/basic_info.hpp"
#include "api/classic/control_info.hpp"
#include "api/classic/power_info.hpp"
#include "api/classic/sensor_info.hpp"

namespace daikin {

// The four records read from a unit, each absent until read.
struct Records {
  std::optional<daikin::BasicInfo> BasicInfo;
  std::optional<daikin::ControlInfo> ControlInfo;
  std::optional<daikin::SensorInfo> SensorInfo;
  std::optional<daikin::PowerInfo> PowerInfo;
};

// Which records one read asks for; they are read in this order.
struct RecordSet {
  bool Identity = false;
  bool Control = false;
  bool Sensors = false;
  bool Energy = false;

  static constexpr RecordSet All() { return {true, true, true, true}; }
};

}  // namespace daikin

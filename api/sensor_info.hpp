#pragma once

#include <string>

#include "api/error.hpp"
#include "api/humidity.hpp"
#include "api/reply.hpp"
#include "api/temperature.hpp"

namespace daikin {

// What a unit measures, from /aircon/get_sensor_info.
struct SensorInfo {
  daikin::Temperature HomeTemperature;
  daikin::Temperature OutsideTemperature;
  daikin::Humidity Humidity;

  Error populate(const ReplyMap& reply);
  std::string String() const;
};

}  // namespace daikin

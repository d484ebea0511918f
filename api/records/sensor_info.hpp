#pragma once

#include <string>
#include <vector>

#include "api/error.hpp"
#include "api/key_value/reply.hpp"
#include "api/values/humidity.hpp"
#include "api/values/integer_reading.hpp"
#include "api/values/temperature.hpp"

namespace daikin {

// What a unit measures, from /aircon/get_sensor_info.
struct SensorInfo {
  daikin::Temperature HomeTemperature;
  daikin::Temperature OutsideTemperature;
  daikin::Humidity Humidity;
  // What the block does not show: the compressor's frequency in Hz
  // (cmpfreq), the power drawn now in tenths of a kW (mompow), and the
  // unit's error code (err), each empty where the unit sent no reading.
  IntegerReading CompressorHz;
  IntegerReading PowerNow;
  IntegerReading ErrorCode;

  Error populate(const ReplyMap& reply);
  // The record's display lines, without line feeds; String() joins them
  // with line feeds.
  std::vector<std::string> Lines() const;
  std::string String() const;
};

}  // namespace daikin

#pragma once

#include <string>

#include "api/error.hpp"
#include "api/fan.hpp"
#include "api/fan_dir.hpp"
#include "api/humidity.hpp"
#include "api/mode.hpp"
#include "api/power.hpp"
#include "api/reply.hpp"
#include "api/temperature.hpp"

namespace daikin {

// A unit's control settings, read from /aircon/get_control_info and written
// back to /aircon/set_control_info.
struct ControlInfo {
  daikin::Power Power;
  daikin::Mode Mode;
  daikin::Fan Fan;
  daikin::FanDir FanDir;
  daikin::Temperature Temperature;
  daikin::Humidity Humidity;

  Error populate(const ReplyMap& reply);
  std::string String() const;
  // The query text that writes these settings back.
  std::string urlValues() const;
};

}  // namespace daikin

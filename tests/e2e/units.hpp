#pragma once

#include <string>
#include <vector>

// A simulated unit whose every reply is fixed, and the status block brisko
// prints for it.
namespace e2e {

inline const std::string kSensorReply = "ret=OK,htemp=23.5,hhum=45,otemp=12.0,err=0,cmpfreq=30";

// Today's cooling sums to 123 tenths, heating to 45.
inline const std::string kPowerReply =
    "ret=OK,curr_day_heat=0/0/0/0/0/0/5/10/10/10/10/0/0/0/0/0/0/0/0/0/0/0/0/0,"
    "prev_1day_heat=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
    "curr_day_cool=0/0/0/0/0/0/0/0/0/0/0/0/20/20/20/20/20/20/3/0/0/0/0/0,"
    "prev_1day_cool=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0";

// This year's cooling sums to 30 tenths, heating to 75; last year's to
// 12 and 240.
inline const std::string kYearReply =
    "ret=OK,curr_year_heat=45/30/0/0/0/0/0/0/0/0/0/0,prev_year_heat=60/60/0/0/0/0/0/0/0/0/60/60,"
    "curr_year_cool=10/20/0/0/0/0/0/0/0/0/0/0,prev_year_cool=0/0/0/0/0/2/5/5/0/0/0/0";

// The simulator's options for that unit, with more options after them.
inline std::vector<std::string> FixedUnit(std::vector<std::string> more = {}) {
  std::vector<std::string> options = {
      "--mode-placeholders=off",
      "--state",
      "pow=1&mode=3&stemp=24.0&shum=0&f_rate=A&f_dir=0",
      "--fault",
      "/aircon/get_sensor_info=body=" + kSensorReply,
      "--fault",
      "/aircon/get_day_power_ex=body=" + kPowerReply,
      "--fault",
      "/aircon/get_year_power_ex=body=" + kYearReply,
  };
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

inline std::string FixedUnitBlock(const std::string& address) {
  return "Current " + address +
         ":\n"
         "Name: Living room\n"
         "Type: aircon\n"
         "Firmware Version: 1.14.88\n"
         "Revision: 4F2A9C1\n"
         "Power: On\n"
         "Mode: Cool\n"
         "Set temperature: 24.0\n"
         "Set humidity: 0\n"
         "Fan speed: Auto\n"
         "Fan louvre: Stopped\n"
         "Inside temperature: 23.5\n"
         "Inside humidity: 45\n"
         "Outside temperature: 12.0\n"
         "Power consumption cooling: 12.3 kWh\n"
         "Power consumption heating: 4.5 kWh\n"
         "\n";
}

}  // namespace e2e

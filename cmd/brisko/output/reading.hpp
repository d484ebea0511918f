#pragma once

// A unit's measured values as numbers, for the outputs that carry numbers:
// nothing where the unit gave no reading.

#include <cmath>
#include <cstdint>
#include <optional>

#include "api/records.hpp"
#include "api/values/humidity.hpp"
#include "api/values/integer_reading.hpp"
#include "api/values/kwh.hpp"
#include "api/values/temperature.hpp"

// x rounded to the nearest whole number, halves away from zero, as
// std::round does, without libm: one call of it would load the library at
// every start of the program. From 2^52 up every double is whole already;
// below it the truncation and the fraction it leaves are exact.
inline double RoundHalfAway(double x) {
  if (!(std::fabs(x) < 0x1p52)) return x;
  const double whole = static_cast<double>(static_cast<std::int64_t>(x));
  if (x - whole >= 0.5) return whole + 1;
  if (whole - x >= 0.5) return whole - 1;
  return whole;
}

// -1 is how the values hold "no reading"; a text such as "nan" or "inf"
// that a unit sent is no reading either, since neither format has a number
// for it.
inline std::optional<double> Reading(const daikin::Temperature& t) {
  if (t.value == -1 || !std::isfinite(t.value)) return std::nullopt;
  return t.value;
}

inline std::optional<double> Reading(const daikin::KWattHours& energy) {
  if (energy.impossible || energy.value == -1 || !std::isfinite(energy.value)) {
    return std::nullopt;
  }
  return energy.value;
}

inline std::optional<std::int64_t> Reading(const daikin::Humidity& h) {
  if (h.value == -1) return std::nullopt;
  return h.value;
}

// The readings the status block leaves out, in the units of the outputs.
struct MoreReadings {
  std::optional<std::int64_t> compressorHz;
  std::optional<std::int64_t> powerDrawWatts;
  std::optional<std::int64_t> wifiSignalDbm;
  std::optional<std::int64_t> errorCode;
};

// The unit sends the power drawn in tenths of a kW, and its error code in
// basic_info or, where that has none, in the sensor reply.
inline MoreReadings MoreReadingsOf(const daikin::Records& unit) {
  MoreReadings readings;
  if (unit.SensorInfo) {
    readings.compressorHz = unit.SensorInfo->CompressorHz.value;
    if (auto tenths = unit.SensorInfo->PowerNow.value) readings.powerDrawWatts = *tenths * 100;
    readings.errorCode = unit.SensorInfo->ErrorCode.value;
  }
  if (unit.BasicInfo) {
    readings.wifiSignalDbm = unit.BasicInfo->WifiSignal.value;
    if (unit.BasicInfo->ErrorCode.value) readings.errorCode = unit.BasicInfo->ErrorCode.value;
  }
  return readings;
}

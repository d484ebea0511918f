#pragma once

// A unit's measured values as numbers, for the outputs that carry numbers:
// nothing where the unit gave no reading.

#include <cmath>
#include <cstdint>
#include <optional>

#include "api/values/humidity.hpp"
#include "api/values/kwh.hpp"
#include "api/values/temperature.hpp"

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

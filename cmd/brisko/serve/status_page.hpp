#pragma once

// The status page: HTML and CSS, no script, that reloads itself. A row per
// unit with the readings of `status`, when it was last read and whether it
// is down, and a chart of its inside and outside temperature over the last
// day as inline SVG.

#include <chrono>
#include <string>

#include "cmd/brisko/serve/scheduler.hpp"

namespace serve {

std::string StatusPage(const UnitTable& units, SystemClock::time_point now,
                       std::chrono::seconds refresh);

// The chart of one unit's history, an <svg> element; its own module for
// its tests.
std::string TemperatureChart(const History& history, SystemClock::time_point now);

}  // namespace serve

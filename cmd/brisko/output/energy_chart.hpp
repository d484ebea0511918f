#pragma once

// A unit's energy history as bar charts for people: the last days, this
// year's months and last year's, a row of bars per direction with the
// row's total, the days or months named beneath, within 80 columns.

#include <string>
#include <vector>

#include "api/records/energy_history.hpp"

// How the bars are drawn: Unicode block elements (▁ to █) or, where the
// locale writes no UTF-8, ASCII (. : - = + * # % @); in colour, or not.
struct ChartStyle {
  bool unicode = true;
  bool colour = false;
};

// The charts' lines, without line feeds: each chart's title, a row per
// direction the unit tells apart (Cooling and Heating) or its total alone
// (Total), and the labels. A day or month is as high as its share of the
// largest of its chart (this year and last year share one scale); no bar
// for none used, "?" where the unit gave no reading. No chart for days or
// months the unit did not give.
std::vector<std::string> EnergyChart(const daikin::DatedHistory& history, ChartStyle style);

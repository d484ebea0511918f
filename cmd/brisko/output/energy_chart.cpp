#include "cmd/brisko/output/energy_chart.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace {

using daikin::EnergyAmounts;
using WattHours = std::optional<std::int64_t>;

constexpr std::array<std::string_view, 8> kBlocks = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
constexpr std::string_view kAsciiLevels = ".:-=+*#%@";
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The columns of a row: the indent and the direction's name, the bars of
// twelve months of three columns and a gap (the days' two and a gap fit
// in them), then the total, which ends at column 71.
constexpr std::string_view kIndent = "  ";
constexpr std::size_t kNameWidth = 7;
constexpr std::size_t kDayWidth = 2;
constexpr std::size_t kMonthWidth = 3;
constexpr std::size_t kBarsWidth = 12 * (kMonthWidth + 1) - 1;
const std::string kLabelIndent(kIndent.size() + kNameWidth + 2, ' ');

struct Direction {
  std::string_view name;
  int colour;  // the SGR code of its bars
  WattHours EnergyAmounts::*amount;
};

constexpr std::array kSplit = {Direction{"Cooling", 36, &EnergyAmounts::CoolingWh},
                               Direction{"Heating", 31, &EnergyAmounts::HeatingWh}};
constexpr std::array kTotal = {Direction{"Total", 32, &EnergyAmounts::TotalWh}};

std::span<const Direction> directionsOf(bool split) {
  if (split) return kSplit;
  return kTotal;
}

// One bar per day or month of a chart; null where the period is still to
// come (no bar).
using Periods = std::vector<const EnergyAmounts*>;

// The largest reading of the rows, the top of the scale.
std::int64_t mostOf(std::span<const Periods> charts, std::span<const Direction> directions) {
  std::int64_t most = 0;
  for (const Periods& periods : charts) {
    for (const EnergyAmounts* period : periods) {
      if (period == nullptr) continue;
      for (const Direction& direction : directions) {
        most = std::max(most, (period->*direction.amount).value_or(0));
      }
    }
  }
  return most;
}

// A bar as wide as width: the level of its share of most, rounded up so
// that any use shows.
std::string bar(WattHours amount, std::int64_t most, std::size_t width, ChartStyle style) {
  if (!amount) return std::string(width, '?');
  if (*amount <= 0 || most <= 0) return std::string(width, ' ');
  const auto levels =
      static_cast<std::int64_t>(style.unicode ? kBlocks.size() : kAsciiLevels.size());
  auto level = static_cast<std::size_t>((*amount * levels + most - 1) / most - 1);
  std::string drawn;
  for (std::size_t i = 0; i < width; ++i) {
    if (style.unicode) {
      drawn += kBlocks[level];
    } else {
      drawn += kAsciiLevels[level];
    }
  }
  return drawn;
}

// "12.4": tenths of a kWh, rounded half up; "N/A" for none.
std::string kilowattHours(WattHours amount) {
  if (!amount) return "N/A";
  std::int64_t tenths = (*amount + 50) / 100;
  return fmt::format("{}.{}", tenths / 10, tenths % 10);
}

std::string row(const Direction& direction, const Periods& periods, std::size_t width,
                std::int64_t most, ChartStyle style) {
  std::string bars;
  std::size_t columns = 0;
  WattHours sum;
  for (const EnergyAmounts* period : periods) {
    if (columns > 0) {
      bars += ' ';
      ++columns;
    }
    if (period == nullptr) {
      bars.append(width, ' ');  // a month still to come
    } else {
      WattHours amount = period->*direction.amount;
      bars += bar(amount, most, width, style);
      if (amount) sum = sum.value_or(0) + *amount;
    }
    columns += width;
  }
  std::string name = fmt::format("{:<{}}", direction.name, kNameWidth);
  std::string line(kIndent);
  if (style.colour) {
    line += fmt::format("\x1b[{}m{}  {}\x1b[0m", direction.colour, name, bars);
  } else {
    line += name + "  " + bars;
  }
  line.append(kBarsWidth - columns, ' ');
  return line + fmt::format("  {:>7} kWh", kilowattHours(sum));
}

// The rows of one chart, on the scale of most.
void addRows(std::vector<std::string>& lines, const Periods& periods, bool split, std::size_t width,
             std::int64_t most, ChartStyle style) {
  for (const Direction& direction : directionsOf(split)) {
    lines.push_back(row(direction, periods, width, most, style));
  }
}

// The days' numbers, and the month of the first day and of each first of
// a month beneath them, where there is room for it.
void addDayLabels(std::vector<std::string>& lines, const std::vector<daikin::DatedDay>& days) {
  std::string numbers = kLabelIndent;
  std::string months = kLabelIndent;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const auto& date = days[i].Date;
    if (i > 0) numbers += ' ';
    numbers += fmt::format("{:>2}", static_cast<unsigned>(date.day()));
    bool firstOfMonth = date.day() == std::chrono::day(1);
    bool crowded = i == 0 && days.size() > 1 && days[1].Date.day() == std::chrono::day(1);
    if ((i == 0 && !crowded) || (i > 0 && firstOfMonth)) {
      months.resize(kLabelIndent.size() + i * (kDayWidth + 1), ' ');
      months += kMonthNames[static_cast<unsigned>(date.month()) - 1];
    }
  }
  lines.push_back(numbers);
  lines.push_back(months);
}

std::string monthLabels() {
  std::string labels = kLabelIndent;
  for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
    if (m > 0) labels += ' ';
    labels += kMonthNames[m];
  }
  return labels;
}

// A year's twelve months, January first; those the unit did not give
// stand empty.
Periods yearOf(const std::vector<daikin::DatedMonth>& months) {
  Periods periods(12, nullptr);
  for (const daikin::DatedMonth& month : months) {
    periods[static_cast<unsigned>(month.Month.month()) - 1] = &month.Energy;
  }
  return periods;
}

}  // namespace

std::vector<std::string> EnergyChart(const daikin::DatedHistory& history, ChartStyle style) {
  std::vector<std::string> lines;
  if (!history.Days.empty()) {
    Periods days;
    for (const daikin::DatedDay& day : history.Days) days.push_back(&day.Energy);
    std::array charts = {days};
    lines.push_back(fmt::format("Last {} days:", days.size()));
    addRows(lines, days, history.DaysSplit, kDayWidth,
            mostOf(charts, directionsOf(history.DaysSplit)), style);
    addDayLabels(lines, history.Days);
  }
  if (history.ThisYear.empty() && history.LastYear.empty()) return lines;
  std::array years = {yearOf(history.ThisYear), yearOf(history.LastYear)};
  const std::int64_t most = mostOf(years, directionsOf(history.MonthsSplit));
  const int thisYear = static_cast<int>(history.Today.year());
  for (int ago = 0; ago < 2; ++ago) {
    if ((ago == 0 ? history.ThisYear : history.LastYear).empty()) continue;
    lines.push_back(fmt::format("{} by month:", thisYear - ago));
    addRows(lines, years[static_cast<std::size_t>(ago)], history.MonthsSplit, kMonthWidth, most,
            style);
    lines.push_back(monthLabels());
  }
  return lines;
}

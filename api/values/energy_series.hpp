#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "api/error.hpp"

// A unit's list of energy counts, one per day or month, as its history
// replies hold them, turned into watt-hours.
namespace daikin::detail {

// What one form's list holds.
struct SeriesForm {
  std::size_t fewest;  // how many counts the list must hold
  std::size_t most;
  std::int64_t wattHoursEach;  // what one step of a count is: 100 for tenths of a kWh
  // A count above this many watt-hours, or below 0, is no reading: more
  // than a room unit can draw in the span.
  std::int64_t mostWattHours;
};

// A day's energy above 1,000 kWh is more than 40 kW all day, ten times
// what the largest room unit draws (as for today's energy); a month's, 31
// such days.
inline constexpr std::int64_t kMostWattHoursADay = 1'000'000;
inline constexpr std::int64_t kMostWattHoursAMonth = 31 * kMostWattHoursADay;

// The count in watt-hours, or none where it can be no reading.
std::optional<std::int64_t> WattHoursOf(std::int64_t count, const SeriesForm& form);

// Reads a list of counts joined by "/" ("0/5/12"): each an integer, "-"
// for no reading, a count beyond the form's bounds no reading too; the
// whole value "-" is a list of no readings as long as the form's fewest.
// Fails, naming `from` and `key`, on a count that is no integer or a list
// of another length than the form's.
Error ReadSeries(std::string_view from, std::string_view key, std::string_view value,
                 const SeriesForm& form, std::vector<std::optional<std::int64_t>>& out);

// The same check of a list that came as whole numbers (a JSON unit's).
Error CheckSeriesLength(std::string_view from, std::string_view key, std::size_t count,
                        const SeriesForm& form);

}  // namespace daikin::detail

#include "api/classic/history_replies.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api/key_value/reply.hpp"
#include "api/values/energy_series.hpp"
#include "api/values/numbers.hpp"

namespace daikin::detail {
namespace {

using Counts = std::vector<std::optional<std::int64_t>>;

constexpr SeriesForm kFortnightInTenths = {14, 14, 100, kMostWattHoursADay};
constexpr SeriesForm kWeekInWattHours = {7, 7, 1, kMostWattHoursADay};
constexpr SeriesForm kYearInTenths = {12, 12, 100, kMostWattHoursAMonth};
constexpr SeriesForm kYearInKWattHours = {12, 12, 1000, kMostWattHoursAMonth};
constexpr SeriesForm kYearSoFarInKWattHours = {1, 12, 1000, kMostWattHoursAMonth};

Error checkRet(const ReplyMap& reply) {
  auto ret = reply.find("ret");
  return checkReplyStatus(ret == reply.end() ? "" : ret->second);
}

// The list under key, or nothing where the reply lacks it.
Error countsOf(std::string_view from, const ReplyMap& reply, std::string_view key,
               const SeriesForm& form, std::optional<Counts>& out) {
  out.reset();
  auto pair = reply.find(key);
  if (pair == reply.end()) return {};
  Counts counts;
  if (auto err = ReadSeries(from, key, pair->second, form, counts)) return err;
  out = std::move(counts);
  return {};
}

std::optional<std::int64_t> at(const std::optional<Counts>& counts, std::size_t i) {
  return counts ? (*counts)[i] : std::nullopt;
}

// Cooling and heating side by side, the total their sum; empty where the
// reply had neither list.
EnergySeries splitOf(const std::optional<Counts>& cooling, const std::optional<Counts>& heating) {
  EnergySeries series{.Split = true, .Periods = {}};
  std::size_t count = cooling ? cooling->size() : heating ? heating->size() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    EnergyAmounts amounts{at(cooling, i), at(heating, i), std::nullopt};
    if (amounts.CoolingWh && amounts.HeatingWh) {
      amounts.TotalWh = *amounts.CoolingWh + *amounts.HeatingWh;
    }
    series.Periods.push_back(amounts);
  }
  return series;
}

EnergySeries totalsOf(const std::optional<Counts>& totals) {
  return totals ? EnergySeries::OfTotals(*totals) : EnergySeries{};
}

}  // namespace

Error fillWeekPowerEx(const ReplyMap& reply, EnergyHistory& history) {
  if (auto err = checkRet(reply)) return err;
  std::optional<Counts> heating;
  std::optional<Counts> cooling;
  if (auto err = countsOf(kWeekPowerEx, reply, "week_heat", kFortnightInTenths, heating)) {
    return err;
  }
  if (auto err = countsOf(kWeekPowerEx, reply, "week_cool", kFortnightInTenths, cooling)) {
    return err;
  }
  history.Days = splitOf(cooling, heating);
  // Today first, where the history holds today last.
  std::reverse(history.Days.Periods.begin(), history.Days.Periods.end());
  history.UnitWeekday.reset();
  if (auto day = reply.find("s_dayw"); day != reply.end()) {
    std::int64_t weekday = -1;
    if (!readInteger(day->second, weekday) && weekday >= 0 && weekday <= 6) {
      history.UnitWeekday = std::chrono::weekday(static_cast<unsigned>(weekday));
    }
  }
  return {};
}

Error fillWeekPower(const ReplyMap& reply, EnergyHistory& history) {
  if (auto err = checkRet(reply)) return err;
  std::optional<Counts> totals;
  if (auto err = countsOf(kWeekPower, reply, "datas", kWeekInWattHours, totals)) return err;
  history.Days = totalsOf(totals);
  return {};
}

Error fillYearPowerEx(const ReplyMap& reply, EnergyHistory& history) {
  if (auto err = checkRet(reply)) return err;
  std::optional<Counts> lists[4];
  const std::string_view keys[4] = {"curr_year_cool", "curr_year_heat", "prev_year_cool",
                                    "prev_year_heat"};
  for (int i = 0; i < 4; ++i) {
    if (auto err = countsOf(kYearPowerEx, reply, keys[i], kYearInTenths, lists[i])) return err;
  }
  history.ThisYear = splitOf(lists[0], lists[1]);
  history.LastYear = splitOf(lists[2], lists[3]);
  return {};
}

Error fillYearPower(const ReplyMap& reply, EnergyHistory& history) {
  if (auto err = checkRet(reply)) return err;
  std::optional<Counts> thisYear;
  std::optional<Counts> lastYear;
  if (auto err = countsOf(kYearPower, reply, "this_year", kYearSoFarInKWattHours, thisYear)) {
    return err;
  }
  if (auto err = countsOf(kYearPower, reply, "previous_year", kYearInKWattHours, lastYear)) {
    return err;
  }
  history.ThisYear = totalsOf(thisYear);
  history.LastYear = totalsOf(lastYear);
  return {};
}

}  // namespace daikin::detail

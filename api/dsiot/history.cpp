#include "api/dsiot/history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "api/dsiot/records.hpp"
#include "api/values/energy_series.hpp"

namespace daikin::dsiot {
namespace {

using daikin::detail::SeriesForm;

constexpr SeriesForm kWeekInWattHours = {7, 7, 1, daikin::detail::kMostWattHoursADay};
constexpr SeriesForm kYearInKWattHours = {12, 12, 1000, daikin::detail::kMostWattHoursAMonth};
constexpr SeriesForm kYearSoFarInKWattHours = {1, 12, 1000, daikin::detail::kMostWattHoursAMonth};

using Counts = std::vector<std::optional<std::int64_t>>;

// The answer from path; nullptr where the unit lacks the tree.
Error answerOf(const std::vector<Answer>& answers, std::string_view path, const Answer*& out) {
  out = findAnswer(answers, path);
  if (out == nullptr) {
    return Error::New(fmt::format("JSON unit reply without an answer from {}", path));
  }
  if (Succeeded(out->rsc)) return {};
  if (out->rsc >= 4000 && out->rsc < 5000) {
    out = nullptr;
    return {};
  }
  return Error::New(fmt::format("device returned error rsc={} from {}", out->rsc, path));
}

// The list under name in watt-hours; nothing where the answer lacks it.
Error countsOf(const Answer& answer, std::string_view name, const SeriesForm& form,
               std::optional<Counts>& out) {
  out.reset();
  const Value* value = answer.Find(name);
  if (value == nullptr || value->kind == Value::Kind::kNull) return {};
  if (value->kind != Value::Kind::kIntegers) {
    return Error::New(fmt::format("{} from {} is no list of whole numbers", name, answer.from));
  }
  if (auto err =
          daikin::detail::CheckSeriesLength(answer.from, name, value->integers.size(), form)) {
    return err;
  }
  Counts counts;
  for (std::int64_t count : value->integers) {
    counts.push_back(daikin::detail::WattHoursOf(count, form));
  }
  out = std::move(counts);
  return {};
}

EnergySeries totalsOf(const std::optional<Counts>& totals) {
  return totals ? EnergySeries::OfTotals(*totals) : EnergySeries{};
}

// As today's energy: cooling from datas2, heating the rest of the total.
Error fillDays(const Answer& week, EnergyHistory& history) {
  std::optional<Counts> totals;
  std::optional<Counts> cooling;
  if (auto err = countsOf(week, "datas", kWeekInWattHours, totals)) return err;
  if (auto err = countsOf(week, "datas2", kWeekInWattHours, cooling)) return err;
  if (!cooling) {
    history.Days = totalsOf(totals);
    return {};
  }
  history.Days = {.Split = true, .Periods = {}};
  for (std::size_t i = 0; i < cooling->size(); ++i) {
    EnergyAmounts day{(*cooling)[i], std::nullopt, totals ? (*totals)[i] : std::nullopt};
    if (day.CoolingWh && day.TotalWh) {
      day.HeatingWh = std::max<std::int64_t>(0, *day.TotalWh - *day.CoolingWh);
    }
    history.Days.Periods.push_back(day);
  }
  return {};
}

Error fillMonths(const Answer& year, EnergyHistory& history) {
  std::optional<Counts> thisYear;
  std::optional<Counts> lastYear;
  if (auto err = countsOf(year, "this_year", kYearSoFarInKWattHours, thisYear)) return err;
  if (auto err = countsOf(year, "previous_year", kYearInKWattHours, lastYear)) return err;
  history.ThisYear = totalsOf(thisYear);
  history.LastYear = totalsOf(lastYear);
  return {};
}

}  // namespace

Error fillHistory(const std::vector<Answer>& answers, bool days, EnergyHistory& history) {
  const Answer* week = nullptr;
  const Answer* year = nullptr;
  if (days) {
    if (auto err = answerOf(answers, kWeekPower, week)) return err;
  }
  if (auto err = answerOf(answers, kYearPower, year)) return err;
  if (week == nullptr && year == nullptr) {
    history.Status = HistoryStatus::kNotAnswered;
    return {};
  }
  if (week != nullptr) {
    if (auto err = fillDays(*week, history)) return err;
  }
  if (year != nullptr) return fillMonths(*year, history);
  return {};
}

}  // namespace daikin::dsiot

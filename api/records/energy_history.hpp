#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace daikin {

// What a unit used in one day or one month, in watt-hours, each none where
// the unit gave no reading. A form that tells cooling from heating has the
// total as their sum, where both are known; a form of one series gives the
// total alone.
struct EnergyAmounts {
  std::optional<std::int64_t> CoolingWh;
  std::optional<std::int64_t> HeatingWh;
  std::optional<std::int64_t> TotalWh;

  friend bool operator==(const EnergyAmounts&, const EnergyAmounts&) = default;
};

// Days or months of energy in one of the unit's forms, oldest first.
struct EnergySeries {
  // Whether the form tells cooling from heating; else it gives the total.
  bool Split = false;
  std::vector<EnergyAmounts> Periods;

  // The series of a form that gives the total alone.
  static EnergySeries OfTotals(const std::vector<std::optional<std::int64_t>>& totals);

  friend bool operator==(const EnergySeries&, const EnergySeries&) = default;
};

// Whether a unit gave its history, and why not.
enum class HistoryStatus {
  kRead,         // what the series hold (some may be empty)
  kClockNotSet,  // get_datetime says sta=0: no figures until its clock is set
  kWithheld,     // a history reply said ret=NG: the unit keeps no figures now
  kNotKept,      // the kind keeps none that a source shows (AirBase)
  kNotAnswered,  // the kind keeps one, but this unit answers none of its forms
};

// The energy history a unit keeps: the last days, this year's and last
// year's months, and what its replies tell of its own date.
struct EnergyHistory {
  HistoryStatus Status = HistoryStatus::kRead;
  // Today last.
  EnergySeries Days;
  // January first, as far as the unit gave them (months to come may be 0).
  EnergySeries ThisYear;
  EnergySeries LastYear;
  // The unit's date from its clock, where it gave one.
  std::optional<std::chrono::year_month_day> UnitDate;
  // The unit's day of the week from its week reply, where it gave one.
  std::optional<std::chrono::weekday> UnitWeekday;

  // This year's energy so far, the sum of its months by direction: a
  // direction is known where every month has it.
  EnergyAmounts YearSoFar() const;
};

// A day of history with its date, and a month with its month.
struct DatedDay {
  std::chrono::year_month_day Date;
  EnergyAmounts Energy;
};
struct DatedMonth {
  std::chrono::year_month Month;
  EnergyAmounts Energy;
};

// The history with the dates of its days and months.
struct DatedHistory {
  // The unit's today: its own date where its clock gave one; else `here`
  // moved to the weekday its week reply gave (at most three days either
  // way); else `here`.
  std::chrono::year_month_day Today;
  bool DaysSplit = false;
  std::vector<DatedDay> Days;
  bool MonthsSplit = false;
  // The twelve months of Today's year before it, and this year's up to
  // Today's month (the unit's zeros for months to come left out).
  std::vector<DatedMonth> LastYear;
  std::vector<DatedMonth> ThisYear;
};

// Dates the history's days and months; `here` is this machine's date.
DatedHistory Dated(const EnergyHistory& history, std::chrono::year_month_day here);

}  // namespace daikin

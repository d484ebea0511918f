#include "cmd/brisko/output/history_view.hpp"

#include <fmt/format.h>

#include <ctime>

daikin::DatedHistory DatedHere(const daikin::EnergyHistory& history) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  std::chrono::year_month_day here{};
  if (localtime_r(&now, &local) != nullptr) {
    here = std::chrono::year(local.tm_year + 1900) /
           std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
           std::chrono::day(static_cast<unsigned>(local.tm_mday));
  }
  return daikin::Dated(history, here);
}

std::string WhyNoFigures(bool clockNotSet) {
  if (clockNotSet) {
    return "the unit's clock is not set, so it keeps no energy figures; brisko clock sets it";
  }
  return "the unit gives no energy figures (ret=NG)";
}

std::string WhyNoHistory(const daikin::Daikin& unit) {
  if (!unit.EnergyHistory) return "";
  switch (unit.EnergyHistory->Status) {
    case daikin::HistoryStatus::kRead:
      return "";
    case daikin::HistoryStatus::kClockNotSet:
      return WhyNoFigures(true);
    case daikin::HistoryStatus::kWithheld:
      return WhyNoFigures(false);
    case daikin::HistoryStatus::kNotKept:
      return fmt::format("this kind of unit ({}) keeps no energy history that brisko can read",
                         daikin::NameOf(unit.Kind()));
    case daikin::HistoryStatus::kNotAnswered:
      // A unit may lack the replies that others of its kind serve.
      return "the unit answers no energy history";
  }
  return "";
}

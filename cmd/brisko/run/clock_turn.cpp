#include "cmd/brisko/run/clock_turn.hpp"

#include <fmt/format.h>

#include <chrono>

#include "api/unit_kind.hpp"
#include "cmd/brisko/output/history_view.hpp"
#include "cmd/brisko/run/unit_error.hpp"
#include "pkg/logger/logger.hpp"

namespace {

namespace asio = boost::asio;

TurnOutcome failed(Report& report, const daikin::Daikin& unit, const daikin::Error& err) {
  report.Failed(unit, UnitError(unit.Address, err.Message()));
  return TurnOutcome::kFailed;
}

TurnOutcome told(Report& report, const daikin::Daikin& unit, bool set) {
  return report.ClockSet(unit, set) ? TurnOutcome::kDone : TurnOutcome::kFailed;
}

}  // namespace

asio::awaitable<TurnOutcome> setClockOf(daikin::Daikin& unit, bool identityRead, const Settings& s,
                                        Report& report) {
  // The identity finds the unit's kind, and names the unit in the output.
  if (!identityRead) {
    if (auto err = co_await unit.Read({.Identity = true})) co_return failed(report, unit, err);
  }
  if (!unit.HasClock()) {
    if (!s.Quiet) {
      logger::Infof("{}: this kind of unit ({}) has no clock that brisko can set", unit.Address,
                    daikin::NameOf(unit.Kind()));
    }
    co_return told(report, unit, false);
  }
  daikin::ClockInfo clock;
  if (auto err = co_await unit.GetClock(clock)) co_return failed(report, unit, err);
  if (!clock.NotSet && !s.forceClock) {
    if (s.Verbose) logger::Debugf("{}: its clock is set, left alone", unit.Address);
    co_return told(report, unit, false);
  }
  if (auto err = co_await unit.SetClock(std::chrono::system_clock::now())) {
    co_return failed(report, unit,
                     daikin::Error::New(fmt::format("could not set the clock: {}", err)));
  }
  // Read back: a unit may confirm the write and keep its clock as it was.
  if (auto err = co_await unit.GetClock(clock)) co_return failed(report, unit, err);
  if (clock.NotSet) {
    co_return failed(
        report, unit,
        daikin::Error::New("the unit took the time, but says its clock is still not set"));
  }
  co_return told(report, unit, true);
}

asio::awaitable<void> warnOfWithheldEnergy(daikin::Daikin& unit) {
  daikin::ClockInfo clock;
  bool notSet = !co_await unit.GetClock(clock) && clock.NotSet;
  logger::Warnf("{}: {}", unit.Address, WhyNoFigures(notSet));
}

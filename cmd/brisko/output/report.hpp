#pragma once

// What a run tells of its units on standard output, in the format asked for.
// Each unit's turn tells its report how it went; the report writes it out
// whole, at once or at the end of the round, and writes the error line of a
// unit that failed.

#include <memory>
#include <string_view>
#include <vector>

#include "api/daikin.hpp"

class Report {
 public:
  virtual ~Report() = default;

  // A unit read whole for status (with this year's energy where the format
  // carries it). False when the output could not be written (an error line
  // says so).
  virtual bool Read(const daikin::Daikin& unit) = 0;
  // A unit whose energy history was read for energy, or that gives none
  // (its EnergyHistory says why; the turn wrote the line that says so).
  virtual bool Energy(const daikin::Daikin& unit) = 0;
  // A unit whose write the unit has confirmed: switched on or off. What
  // follows the switch (special modes, demand control) is told after it.
  virtual bool Switched(const daikin::Daikin& unit, bool on) = 0;
  // What followed a switch: the settings the unit confirmed, and the error
  // line's text of the one it refused (empty: none); always after Switched.
  virtual bool FollowedUp(const daikin::Daikin& unit, const daikin::FeatureSettings& written,
                          std::string_view error) = 0;
  // A unit whose zone write the unit has confirmed: these of its zones
  // opened (on) or closed.
  virtual bool ZonesSwitched(const daikin::Daikin& unit, const std::vector<daikin::Zone>& zones,
                             bool on) = 0;
  // A unit whose clock `clock` set (set), or left as it was: the unit says
  // it is set, or has none.
  virtual bool ClockSet(const daikin::Daikin& unit, bool set) = 0;
  // A unit that could not be read or switched, with the text of its error
  // line (UnitError's); writes the line, and whatever else the format says
  // of a failed unit.
  virtual void Failed(const daikin::Daikin& unit, std::string_view error) = 0;
  // The round's units are all done: writes what waits for the whole round.
  virtual bool EndRound() = 0;
};

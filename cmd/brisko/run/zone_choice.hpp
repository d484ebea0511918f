#pragma once

// Which zones of a unit --zone names, and which names no unit had.

#include <string>
#include <vector>

#include "api/daikin.hpp"
#include "pkg/error/error.hpp"

class ZoneChoice {
 public:
  // names: --zone as given. byAddress: the one unit was given by address,
  // and a name it lacks is an error; with discovery a unit without the
  // zone is left alone.
  ZoneChoice(std::vector<std::string> names, bool byAddress);

  // Whether --zone was given at all.
  bool Wanted() const { return !names_.empty(); }

  struct Picked {
    // The unit's zones that the names name, in the unit's order; none: the
    // unit is left alone.
    std::vector<daikin::airbase::Zone*> zones;
    // For a unit given by address: the names it lacks, with its zones.
    brisko::Error err;
  };
  // The zones of a unit whose zones have been read (absent: it has none).
  Picked Pick(daikin::Daikin& unit);

  // The names no unit had, as given.
  std::vector<std::string> NoneHad() const;
  // The names, quoted: "\"Kitchen\" or \"Bed 2\"".
  std::string Quoted() const;

 private:
  std::vector<std::string> names_;
  std::vector<bool> found_;
  bool byAddress_;
};

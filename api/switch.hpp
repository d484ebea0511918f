#pragma once

// The switch of a unit, as one call for whoever asks (the tool, a service,
// a bridge): what is asked of the unit, and what the unit confirmed.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

#include "api/daikin.hpp"
#include "api/error.hpp"
#include "api/features.hpp"
#include "api/records/zones.hpp"

namespace daikin {

// A zone to open or close, by its name (as Zone::Named compares it).
struct ZoneSetting {
  std::string Name;
  bool On = false;
};

// What a zone name that names none of the unit's zones does.
enum class ZoneMiss {
  kRefuse,  // the switch refuses before any write: the unit was meant
  kSkip,    // it is passed over, and a unit with none of the names is left
            // alone: one of many units, whose zones may be another's
};

// What is asked of a unit; whatever is left empty stays as the unit has it
// (no power asked: the power stays as it is).
struct SwitchRequest {
  std::optional<bool> Power{};
  // As given ("22.5", "4", "B"): each is taken in the unit's own terms
  // after its read (ControlInfo::Apply), so that a unit refuses what it
  // cannot take.
  std::string Temperature{};
  std::string Mode{};
  std::string Fan{};
  // The louvre swing, the special modes and the demand cap.
  FeatureSettings Features{};
  std::vector<ZoneSetting> Zones{};
  ZoneMiss IfZoneMissing = ZoneMiss::kRefuse;
};

// Where a switch stopped.
enum class SwitchStep {
  kDone,      // all that was asked was written, or the unit was left alone
  kRead,      // the read failed; nothing was written
  kRefused,   // the unit cannot take what was asked; nothing was written
  kControl,   // the control write failed
  kFollowUp,  // a special mode or the demand cap failed, after the control write
  kZones,     // the zone write failed, after the control write where one was asked
};

// What a switch did.
struct SwitchResult {
  SwitchStep Step = SwitchStep::kDone;
  // Why it stopped, naming the write that failed where there were two;
  // none at kDone.
  Error Err;
  // None of the zone names named a zone of the unit (ZoneMiss::kSkip):
  // nothing was written.
  bool LeftAlone = false;
  // Each of what the unit confirmed: the control settings, the special
  // modes and demand cap after them, the zones in their new states.
  bool ControlWritten = false;
  FeatureSettings FollowUps;
  std::vector<Zone> ZonesWritten;
  // For each of the request's zones, whether it named a zone of the unit.
  std::vector<bool> ZonesNamed;
};

// Switches the unit as asked: reads what the switch writes back (its
// identity unless the handle holds it, its control settings where they are
// written or a feature is asked for, its zones where zones are), fits the
// request to what the unit can take and refuses before any write what it
// cannot (a zone it lacks, a mode or fan it has not, a swing, special mode
// or cap it cannot set), writes the control settings, then each special
// mode and the demand cap by a request of its own, then the zones. The
// first failure ends it.
boost::asio::awaitable<SwitchResult> Switch(Daikin& unit, const SwitchRequest& request);

}  // namespace daikin

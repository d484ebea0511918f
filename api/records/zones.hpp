#pragma once

// The zones of a unit with a zone controller, whatever its kind: each
// zone's name and state, and the "Zones:" line.

#include <string>
#include <string_view>
#include <vector>

namespace daikin {

// One of the rooms a ducted unit's zone controller opens and closes.
struct Zone {
  std::string Name;  // decoded, as the unit holds it
  bool On = false;

  // Whether name names this zone: ASCII letters compare without case,
  // every other byte as it is.
  bool Named(std::string_view name) const;

  bool operator==(const Zone&) const = default;
};

// The zones a unit uses, in its order.
struct Zones {
  std::vector<Zone> InUse;

  // "Zones: Living on, Kitchen off"; empty for a unit without zones in use.
  std::string String() const;
  // The same as the record's display lines: that one line, or none.
  std::vector<std::string> Lines() const;
};

}  // namespace daikin

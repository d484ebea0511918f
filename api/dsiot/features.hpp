#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "api/dsiot/codes.hpp"
#include "api/dsiot/message.hpp"
#include "api/records/control_info.hpp"

// What a JSON unit's status tree shows it can set besides power, mode,
// target and fan rate: each mode's louvre leaves, and the special modes'.
// These units have no model reply; the leaves they send are what they have.
namespace daikin::dsiot {

inline constexpr std::string_view kEconoLeaf = "e_1002/e_3003/p_24";
// Powerful is in the indoor unit's tree on some units and in the outdoor
// unit's on others; a unit is read and written where it has it.
inline constexpr std::string_view kPowerfulLeaf = "e_1002/e_3002/p_44";
inline constexpr std::string_view kOutdoorPowerfulLeaf = "e_1003/e_3002/p_44";

// A mode's louvre leaves by the bytes the unit writes them in (three or
// four); 0 where it sends none.
struct LouvreWidths {
  std::size_t vertical = 0;
  std::size_t horizontal = 0;
};

struct TreeFeatures {
  // By mode number, as ModeSettings numbers the modes.
  std::map<std::int64_t, LouvreWidths> louvres;
  bool econo = false;
  bool powerful = false;
  // The powerful leaf is the outdoor unit's (kOutdoorPowerfulLeaf).
  bool powerfulOutdoor = false;
  // Which special modes the trees show on ("01").
  bool econoOn = false;
  bool powerfulOn = false;
};

// The features of the indoor unit's status answer and, where there is one
// that succeeded, the outdoor unit's; a powerful leaf in both is taken from
// the outdoor unit, where it was read and written on a live unit.
TreeFeatures treeFeaturesOf(const Answer& indoor, const Answer* outdoor);

// The louvre leaves of the mode that a mode number switches to.
LouvreWidths louvreOf(const TreeFeatures& features, std::int64_t mode);

// Where a switch on set the louvre to `swing` (a louvre code: 1 vertical,
// 2 horizontal, 3 both, 0 still): the louvre leaves of the mode being set,
// each the unit has at the width it has it, swinging as the code says. No
// swing, or a unit switched off, writes none: the louvre stays the unit's.
void addSwingOf(const ControlInfo& control, std::optional<std::int64_t> swing,
                const TreeFeatures& features, std::vector<Setting>& out);

}  // namespace daikin::dsiot

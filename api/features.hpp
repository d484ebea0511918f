#pragma once

// What a switch may set besides power, mode, target temperature and fan
// rate (the louvre swing, the special modes, a cap on the power drawn), and
// what a unit can take of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.hpp"

namespace daikin {

enum class SpecialMode { kPowerful, kEcono, kStreamer };
inline constexpr std::array<SpecialMode, 3> kSpecialModes = {
    SpecialMode::kPowerful, SpecialMode::kEcono, SpecialMode::kStreamer};

// The names of the settings as the tool's options and messages give them.
constexpr std::string_view NameOf(SpecialMode mode) {
  switch (mode) {
    case SpecialMode::kPowerful:
      return "powerful";
    case SpecialMode::kEcono:
      return "econo";
    case SpecialMode::kStreamer:
      break;
  }
  return "streamer";
}
// "off", "vertical", "horizontal", "both", by louvre code (FanDir).
inline constexpr std::array<std::string_view, 4> kSwingNames = {"off", "vertical", "horizontal",
                                                                "both"};
// Demand control caps the power drawn at 40 to 100 percent, in steps of 5.
inline constexpr int kLeastDemandCap = 40;
inline constexpr int kMostDemandCap = 100;
inline constexpr int kDemandCapStep = 5;

namespace detail {

// The member of a mode, in what a switch asks for and in what a unit can.
template <class Flags>
auto& flagOf(Flags& flags, SpecialMode mode) {
  switch (mode) {
    case SpecialMode::kPowerful:
      return flags.Powerful;
    case SpecialMode::kEcono:
      return flags.Econo;
    case SpecialMode::kStreamer:
      break;
  }
  return flags.Streamer;
}

}  // namespace detail

// What a switch asks for; each left empty leaves the unit's setting alone.
struct FeatureSettings {
  std::optional<std::int64_t> Swing{};  // louvre code: 0 still, 1 vertical, 2 horizontal, 3 both
  std::optional<bool> Powerful{};
  std::optional<bool> Econo{};
  std::optional<bool> Streamer{};
  // A cap in percent, or 0 for demand control off.
  std::optional<int> DemandCap{};

  bool Any() const { return Swing || Powerful || Econo || Streamer || DemandCap; }
  std::optional<bool>& Of(SpecialMode mode) { return detail::flagOf(*this, mode); }
  const std::optional<bool>& Of(SpecialMode mode) const { return detail::flagOf(*this, mode); }
};

// What a unit can set of them.
struct Features {
  bool SwingVertical = false;
  bool SwingHorizontal = false;
  bool Powerful = false;
  bool Econo = false;
  bool Streamer = false;
  bool DemandControl = false;
  // Which of the control settings' codes the unit takes, where its kind
  // says (an AirBase unit's model): the mode dry (2), and the fan codes
  // (empty: no fan setting at all; none: every code); a switch refuses
  // the others before any write.
  bool Dehumidify = true;
  std::optional<std::vector<std::string>> FanCodes{};
  // The step of the target temperature in °C: half degrees, or whole ones
  // where the kind takes no other (an AirBase unit's stemp).
  double TargetStep = 0.5;

  bool Has(SpecialMode mode) const { return detail::flagOf(*this, mode); }
};

// Fits `wanted` to what `unit` can set: a setting that only stops what the
// unit cannot do at all (swing off without a louvre swing, powerful off
// without powerful, demand off without demand control) is left out, as there
// is nothing to stop; the first that the unit cannot take fails, naming it
// and what the unit supports ("cannot set swing both: the unit supports
// swing off and vertical").
Error FitTo(const Features& unit, FeatureSettings& wanted);

}  // namespace daikin

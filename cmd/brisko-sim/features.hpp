#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cmd/brisko-sim/query.hpp"
#include "pkg/error/error.hpp"

// What the unit can set besides power, mode, targets and fan rate (its
// louvre's swing axes, special modes and demand control), as its model
// reply says, and which of them are on.
namespace sim {

// The model's features, which --caps and --louvre change.
struct Model {
  int swing_axes = 3;          // s_fdir: 1 vertical, 2 horizontal, 3 both, 0 none
  bool louvre = true;          // en_fdir: 0, no louvre setting at all
  bool demand_control = true;  // dmnd
  int special_modes = 7;       // en_spmode: 0 none
  // f_dir_ud and f_dir_lr ("S" or "0") in place of f_dir, with the
  // memories ndfd<mode>, as Alira X units send them.
  bool split_louvre = false;
  // A JSON unit's powerful leaf in the indoor unit's tree
  // (e_1002/e_3002/p_44) rather than the outdoor unit's (e_1003/e_3002/p_44).
  bool powerful_indoor = false;
  // Writes taken as GET queries only; a POST is refused, as adapters on
  // firmware 1.x refuse it (--get-only).
  bool get_only = false;

  // The louvre codes the unit takes: 0, and those within its axes.
  bool TakesLouvre(int code) const;
};

// --caps: comma-separated KEY=VALUE pairs of s_fdir (0-3), en_fdir (0 or 1),
// dmnd (0 or 1) and en_spmode (0-7); gives the reason for a refusal.
brisko::Error ParseCaps(std::string_view text, Model& model);

// Which special modes are on, and the cap on the power drawn.
struct FeatureState {
  bool powerful = false;
  bool econo = false;
  bool streamer = false;
  int64_t powerful_from = 0;  // the minute powerful went on
  bool demand = false;
  int demand_mode = 0;  // 0 manual, 1 scheduled, 2 auto
  int max_pow = 100;
  bool holiday = false;  // en_hol: away, as set_holiday sets it

  // As get_control_info's adv writes them: "2" powerful, "12" econo, "13"
  // streamer, joined by "/" ("" none).
  std::string Adv() const;
};

// A set_special_mode query (spmode_kind 0 streamer, 1 powerful, 2 econo;
// set_spmode 0 or 1; or en_streamer 0 or 1), checked as a unit checks it.
// A unit without special modes takes it and changes nothing, and one that
// is off does not switch powerful or econo on; one of them switched on
// ends the other. False: refused, nothing changed.
bool ApplySpecialMode(const Model& model, int power, int64_t minute, const Query& query,
                      FeatureState& state);

// A set_demand_control query: en_demand=0, or en_demand=1 with a mode of 0,
// 1 or 2 and max_pow 40 to 100 in steps of 5 (type as the client sends it,
// or none). A unit without demand control takes it and changes nothing.
// False: refused.
bool ApplyDemandControl(const Model& model, const Query& query, FeatureState& state);

// What time and power do to the special modes: powerful ends by itself
// after 20 minutes, and both it and econo end when the unit is switched
// off.
void AdvanceFeatures(int power, int64_t minute, FeatureState& state);

}  // namespace sim

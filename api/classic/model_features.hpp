#pragma once

#include "api/error.hpp"
#include "api/key_value/reply.hpp"

namespace daikin {

// What a classic unit's /aircon/get_model_info says it can set besides
// power, mode, target and fan rate.
struct ModelFeatures {
  // The louvre's swing axes: s_fdir 1 vertical, 2 horizontal, 3 both, 0
  // none; en_fdir=0 is no louvre setting at all. A reply without s_fdir
  // leaves both to the unit.
  bool SwingVertical = true;
  bool SwingHorizontal = true;
  // dmnd=1: the unit takes a cap on the power it draws.
  bool DemandControl = false;

  // Fails on a value no unit sends for these keys ("unknown s_fdir value: 9").
  Error populate(const ReplyMap& reply);
};

}  // namespace daikin

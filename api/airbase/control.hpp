#pragma once

// An AirBase unit's control settings in its own codes, from
// /skyfi/aircon/get_control_info, and the query that writes the classic
// record of them back to /skyfi/aircon/set_control_info.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/airbase/model_info.hpp"
#include "api/error.hpp"
#include "api/key_value/reply_map.hpp"
#include "api/records/control_info.hpp"

namespace daikin::airbase {

// What the unit remembers for one of its modes, each where it reports it.
struct Memory {
  std::optional<std::string> Temperature;  // dt<mode>, as sent
  std::optional<std::int64_t> FanRate;     // dfr<mode>
  std::optional<bool> FanAuto;             // auto<mode>
  std::optional<bool> FanAirside;          // airside<mode>
  std::optional<std::string> FanDir;       // dfd<mode>, as sent
};

// The settings in the unit's codes, each absent where the reply lacks it.
// The texts are kept as sent, to go back unchanged where a switch leaves
// them alone.
struct Control {
  std::optional<std::string> Power;        // pow
  std::optional<std::int64_t> Mode;        // mode: 0 fan, 1 heat, 2 cool, 3 auto, 7 dry
  std::optional<std::int64_t> Operate;     // operate: what auto does, 1 heat, 2 cool
  std::optional<std::int64_t> FanRate;     // f_rate: 0 auto, 1 low, 3 mid, 5 high
  std::optional<bool> FanAuto;             // f_auto: the fan sets itself
  std::optional<bool> FanAirside;          // f_airside
  std::optional<std::string> FanDir;       // f_dir
  std::optional<std::string> Temperature;  // stemp: whole degrees ("22"), "--", "M"
  std::optional<std::string> Humidity;     // shum, which few of them send
  // By AirBase mode; a remembered value that does not read is left out.
  std::map<std::int64_t, Memory> Memories;

  Error populate(const ReplyMap& reply);
  // The reply a classic unit would send for these settings, for the classic
  // record that shows them: the classic mode and fan codes, "--" for the
  // target humidity the unit lacks, and the memories under the classic
  // modes.
  ReplyMap classicReply() const;
};

// The classic fan codes a unit of `model` takes (none: the model is not
// known), in the order of fanMap; empty for one that takes no fan setting.
std::vector<std::string_view> fansOf(const ModelInfo* model);
// Whether a unit of `model` has the mode dry.
bool hasDry(const ModelInfo* model);

// The query that writes `control`, the classic record as a switch left it,
// to the unit that reported `read` (and `model`, where it answered): what
// the switch did not change goes back as the unit sent it, a change of mode
// takes the new mode's memories where the record recalled them, and the
// query always holds f_airside, f_auto, f_dir, f_rate, lpw (empty), mode,
// pow, shum and stemp. Refuses, before anything is written, a fan or mode
// the unit lacks ("fan 4: this unit takes A, 3, 5, 7") and a record that
// is no basis for a write ("cannot write back the control settings: the
// unit reported no mode").
Error writeQuery(const ControlInfo& control, const Control& read, const ModelInfo* model,
                 std::string& out);

}  // namespace daikin::airbase

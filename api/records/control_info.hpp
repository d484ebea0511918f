#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/error.hpp"
#include "api/key_value/reply.hpp"
#include "api/records/boxed.hpp"
#include "api/values/fan.hpp"
#include "api/values/fan_dir.hpp"
#include "api/values/humidity.hpp"
#include "api/values/mode.hpp"
#include "api/values/power.hpp"
#include "api/values/special_modes.hpp"
#include "api/values/temperature.hpp"

namespace daikin {

// The settings a unit remembers for one mode (dt3, dh3, dfr3 and dfd3 for
// cool), each as the unit wrote it; a key the reply lacked stays empty.
struct ModeMemory {
  std::optional<std::string> Temperature;  // dt<mode>
  std::optional<std::string> Humidity;     // dh<mode>
  std::optional<std::string> Fan;          // dfr<mode>
  std::optional<std::string> FanDir;       // dfd<mode>
  // ndfd<mode> of units whose louvre is split: the up-down then the
  // left-right setting, "S" or "0" each ("0S").
  std::optional<std::string> SplitFanDir;

  bool operator==(const ModeMemory&) const = default;
};

// Each mode's memory, by mode code, packed in one text: only a change of
// mode reads one back, and a node per mode would cost a unit more than the
// rest of its records.
class ModeMemories {
 public:
  // The memory of mode; empty where the unit reported none.
  ModeMemory Of(std::int64_t mode) const;
  bool contains(std::int64_t mode) const;
  // Keeps memory as mode's, in place of what mode had; an empty memory is
  // none. A text longer than kMaxText is kept as none.
  void Put(std::int64_t mode, const ModeMemory& memory);

  static constexpr std::size_t kMaxText = 254;

 private:
  // Where mode's entry starts and ends in packed_; npos where it has none.
  std::pair<std::size_t, std::size_t> entryOf(std::int64_t mode) const;

  // Per mode: its code in decimal, ':', then each of the memory's five
  // texts as one byte of its length plus one (0: none) and its bytes.
  std::string packed_;
};

// The louvre of units that report it as two settings (f_dir_ud up-down,
// f_dir_lr left-right: "S" swings, "0" still) in place of f_dir, each as the
// unit wrote it; absent where the unit reported none.
struct SplitLouvre {
  std::optional<std::string> UpDown;
  std::optional<std::string> LeftRight;

  bool Any() const { return UpDown || LeftRight; }
};

// What switching on asks for; an empty text leaves its setting as read.
struct ControlChanges {
  std::string_view Temperature;
  std::string_view Mode;
  std::string_view Fan;
};

// One flag for each of the six settings of a control record.
struct ControlFields {
  bool Power = false;
  bool Mode = false;
  bool Fan = false;
  bool FanDir = false;
  bool Temperature = false;
  bool Humidity = false;

  bool operator==(const ControlFields&) const = default;
};

// A unit's control settings, read from /aircon/get_control_info and written
// back to /aircon/set_control_info.
struct ControlInfo {
  daikin::Power Power;
  daikin::Mode Mode;
  daikin::Fan Fan;
  daikin::FanDir FanDir;
  daikin::Temperature Temperature;
  daikin::Humidity Humidity;
  // The special modes on, where the unit reports them (adv).
  std::optional<SpecialModes> Special;
  // The louvre of a unit that splits it; FanDir then shows the two as one.
  SplitLouvre Split;
  // Each mode's memory, by mode code.
  ModeMemories Memories;
  // The memory that a change of mode brought back: written in place of the
  // values of the fields it holds. Apart, as only a switch makes one.
  Boxed<ModeMemory> Recalled;
  // The settings the unit reported, and those a change set since: a write
  // sends these and no others, so that a unit never gets a key it did not
  // send (units without a fan rate send no f_rate, and refuse one).
  ControlFields Known;

  Error populate(const ReplyMap& reply);
  // Decodes the changes that are not empty, in the order temperature, mode,
  // fan, and stops at the first refusal; the temperature is taken to the
  // nearest half degree (Temperature::Set). A mode other than the one held
  // brings back the new mode's memory for every setting that the changes
  // leave alone, as the unit's own remote does.
  Error Apply(const ControlChanges& changes);
  // Sets the louvre to swing as the code says (FanDir: 0 still, 1 vertical,
  // 2 horizontal, 3 both), in the form the unit reported; that wins over the
  // louvre memory that a change of mode brought back.
  void SetSwing(std::int64_t code);
  // The record's display lines, without line feeds; String() joins them
  // with line feeds.
  std::vector<std::string> Lines() const;
  std::string String() const;
  // Fails unless the unit reported its power and its mode: without them the
  // record is no basis for a write.
  Error checkWritable() const;
  // Recalled, or an empty memory where no change of mode brought one back.
  const ModeMemory& recalled() const;
  // The query text that writes these settings back; `withLpw` adds the
  // empty lpw= that units whose basic_info says lpw_flag=1 want last.
  Error urlValues(bool withLpw, std::string& out) const;
};

}  // namespace daikin

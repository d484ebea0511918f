#pragma once

#include <string>
#include <string_view>

// The special modes a unit runs besides its operating mode, as its control
// reply's "adv" reports them.
namespace daikin {

// Which special modes are on. A unit reports them in "adv" as codes joined by
// "/": "2" powerful, "12" econo, "13" streamer ("2/13", "12/13"; "" none).
struct SpecialModes {
  bool Powerful = false;
  bool Econo = false;
  bool Streamer = false;

  // The modes of an adv text; codes of other modes are passed over, so that
  // a unit with one more mode is still read.
  static SpecialModes FromAdv(std::string_view adv);
  // The adv text of these modes, in the order units write them.
  std::string Adv() const;

  bool operator==(const SpecialModes&) const = default;
};

}  // namespace daikin

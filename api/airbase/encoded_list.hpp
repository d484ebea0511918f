#pragma once

// The lists an AirBase unit sends its zones in, kept byte for byte as sent.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.hpp"

namespace daikin::airbase {

// A unit sends no more zones than this, and as many on/off states and
// setpoints as zones.
inline constexpr std::size_t kMaxZones = 8;

// A list of items separated by ";", in which any byte, the ";" included, may
// be percent-encoded: "%4c%69%76%69%6e%67%3b%42%65%64" is Living and Bed,
// "1%3b0" is 1 and 0. Every item and separator keeps the bytes it came in,
// so the list goes back to the unit exactly as it was sent but for the
// items changed: units refuse a list encoded another way.
class EncodedList {
 public:
  // Splits text at every ";" and decodes each item: n separators make n + 1
  // items, so the empty text is one empty item. Fails on a "%" that is not
  // followed by two hex digits and on more than kMaxZones items.
  static Error Parse(std::string_view text, EncodedList& out);

  std::size_t size() const { return items_.size(); }
  // Item i, decoded.
  const std::string& at(std::size_t i) const { return items_[i].decoded; }

  // Gives item i the decoded text, which holds no ";" (no item can: an
  // encoded ";" separates items too), encoded as the item was: every byte
  // as "%" and two hex digits where the unit sent the item so, else as it
  // is, but for the bytes that would change the query it goes back in ("%",
  // ",", "&", "=", "+", "#", controls, blanks and non-ASCII bytes), which
  // are always encoded. An unchanged text keeps its bytes.
  void set(std::size_t i, std::string_view decoded);

  // The list as it goes back to the unit.
  std::string Text() const;

 private:
  struct Item {
    std::string sent;  // its bytes in the list
    std::string decoded;
  };
  std::vector<Item> items_;
  std::vector<std::string> separators_;  // ";", "%3b" or "%3B", one fewer than the items
};

}  // namespace daikin::airbase

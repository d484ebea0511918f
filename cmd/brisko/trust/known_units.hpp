#pragma once

// The secure units brisko has met and trusts: the known-units file of the
// state folder, read once and rewritten whole as units are met.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/brisko/trust/pins.hpp"
#include "pkg/error/error.hpp"
#include "pkg/io/disk.hpp"

class KnownUnits {
 public:
  // Nothing is read before the first Load.
  KnownUnits(io::Disk& disk, std::string folder);

  // Reads the file at the first call, and for lines in the old form the one
  // UUID they were registered with (LegacyTerminalUuid); the outcome holds
  // for the object's life. A fault of the file (unreadable, against the
  // state folder's rules, too large, a line that is not a pin) refuses
  // every unit rather than pass one unchecked.
  brisko::Error Load();

  // The pin that speaks for a unit met at address with mac (empty: not
  // known): the pin of its MAC, else the pin of its address unless that
  // holds another MAC (then the address has gone to another unit). Null:
  // the unit is met for the first time.
  const Pin* Find(std::string_view address, std::string_view mac) const;

  // Puts pin into the file, which is read again and rewritten whole under
  // the folder's lock (a pin another run put there meanwhile stays): it
  // takes the place of the pin of its MAC, and of the pin of its address
  // when that holds no other MAC; a pin of another MAC at its address keeps
  // its MAC alone, and goes when it had no MAC. A pin that another run made
  // meanwhile for the same unit with another certificate is not replaced:
  // the unit is refused.
  brisko::Error Remember(const Pin& pin);

  const std::string& Path() const { return path_; }

 private:
  std::vector<Pin> merged(std::vector<Pin> now, const Pin& pin) const;

  io::Disk& disk_;
  std::string folder_;
  std::string path_;
  std::optional<brisko::Error> loaded_;
  std::string legacyUuid_;
  std::vector<Pin> pins_;
};

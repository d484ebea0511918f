#pragma once

// The zones --zone names: which of the names no unit had.

#include <string>
#include <vector>

class ZoneChoice {
 public:
  // names: --zone as given.
  explicit ZoneChoice(std::vector<std::string> names);

  // Whether --zone was given at all.
  bool Wanted() const { return !names_.empty(); }

  // Takes which of the names named a zone of one unit, in their order (a
  // switch's ZonesNamed; none for a unit that was not read).
  void Tally(const std::vector<bool>& named);

  // The names no unit had, as given.
  std::vector<std::string> NoneHad() const;
  // The names, quoted: "\"Kitchen\" or \"Bed 2\"".
  std::string Quoted() const;

 private:
  std::vector<std::string> names_;
  std::vector<bool> found_;
};

#include "cmd/brisko/run/zone_choice.hpp"

#include <fmt/format.h>

#include <utility>

#include "pkg/text/quote.hpp"

namespace {

// "\"A\" or \"B\""
std::string quotedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += " or ";
    text += text::Quote(name);
  }
  return text;
}

std::string zonesOf(const daikin::Daikin& unit) {
  if (!unit.Zones || unit.Zones->InUse.empty()) return "it has no zones";
  std::string text = "its zones: ";
  for (const daikin::airbase::Zone& zone : unit.Zones->InUse) {
    if (&zone != &unit.Zones->InUse.front()) text += ", ";
    text += zone.Name;
  }
  return text;
}

}  // namespace

ZoneChoice::ZoneChoice(std::vector<std::string> names, bool byAddress)
    : names_(std::move(names)), found_(names_.size(), false), byAddress_(byAddress) {}

ZoneChoice::Picked ZoneChoice::Pick(daikin::Daikin& unit) {
  Picked picked;
  std::vector<bool> named(names_.size(), false);
  if (unit.Zones) {
    for (daikin::airbase::Zone& zone : unit.Zones->InUse) {
      bool chosen = false;
      for (std::size_t i = 0; i < names_.size(); ++i) {
        if (!zone.Named(names_[i])) continue;
        named[i] = true;
        chosen = true;
      }
      if (chosen) picked.zones.push_back(&zone);
    }
  }
  std::vector<std::string> lacking;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (named[i]) {
      found_[i] = true;
    } else {
      lacking.push_back(names_[i]);
    }
  }
  if (byAddress_ && !lacking.empty()) {
    picked.zones.clear();
    picked.err = brisko::Error::New(
        fmt::format("no zone named {} ({})", quotedNames(lacking), zonesOf(unit)));
  }
  return picked;
}

std::vector<std::string> ZoneChoice::NoneHad() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (!found_[i]) names.push_back(names_[i]);
  }
  return names;
}

std::string ZoneChoice::Quoted() const { return quotedNames(names_); }

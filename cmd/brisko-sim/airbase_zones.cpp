#include "cmd/brisko-sim/airbase_zones.hpp"

#include <array>
#include <string>
#include <vector>

namespace sim {
namespace {

// The names of every slot, "-" where none is in use.
std::vector<std::string> slotNames(const Unit& unit) {
  std::vector<std::string> names = unit.airbase().zones;
  names.resize(kZoneSlots, "-");
  return names;
}

// "a;b;c", each item and ";" as "%xx".
std::string encodedList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += "%3b";
    text += PercentEncodeAll(item);
  }
  return text;
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ';';
    text += item;
  }
  return text;
}

Reply refused() { return Reply().Add("ret", "PARAM NG"); }

}  // namespace

Reply ZoneSettingReply(const Unit& unit) {
  // The states as units send them: the digits plain, the ";" encoded.
  std::string states;
  for (bool on : unit.airbase().zone_on) {
    if (!states.empty()) states += "%3b";
    states += on ? '1' : '0';
  }
  Reply reply;
  reply.Add("ret", "OK").Add("zone_name", encodedList(slotNames(unit))).Add("zone_onoff", states);
  return reply;
}

Reply SetZoneSetting(Unit& unit, const Query& query) {
  const std::string* names = FindValue(query, "zone_name");
  const std::string* states = FindValue(query, "zone_onoff");
  if (names == nullptr || states == nullptr || *names != joined(slotNames(unit))) {
    return refused();
  }
  std::array<bool, kZoneSlots> on{};
  if (states->size() != 2 * kZoneSlots - 1) return refused();
  for (size_t slot = 0; slot < kZoneSlots; ++slot) {
    char state = (*states)[2 * slot];
    if ((state != '0' && state != '1') || (slot > 0 && (*states)[2 * slot - 1] != ';')) {
      return refused();
    }
    on[slot] = state == '1';
  }
  unit.airbase().zone_on = on;
  return Reply().Add("ret", "OK");
}

}  // namespace sim

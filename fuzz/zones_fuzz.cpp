// The zone lists of AirBase units: the first line is a list as a unit may
// send it, the second a list of on/off states, every further line a new
// text for the item of its number. A list that is read goes back byte for
// byte; an item changed reads back as its new text with every other item
// as it was; and the zones of the two lists are written back with the
// names exactly as sent.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/airbase/encoded_list.hpp"
#include "api/airbase/zones.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using daikin::airbase::EncodedList;

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void checkList(std::string_view text, const std::vector<std::string_view>& replacements) {
  EncodedList list;
  if (auto err = EncodedList::Parse(text, list)) {
    FUZZ_CHECK(fuzz::OneLine(err.Message()));
    return;
  }
  FUZZ_CHECK(list.Text() == text);
  FUZZ_CHECK(list.size() <= daikin::airbase::kMaxZones);
  for (std::size_t i = 0; i < list.size(); ++i) {
    FUZZ_CHECK(list.at(i).find(';') == std::string::npos);
    // No item holds a ";": it would be two.
    std::string replacement(i < replacements.size() ? replacements[i] : "0");
    std::erase(replacement, ';');
    EncodedList changed = list;
    changed.set(i, replacement);
    EncodedList back;
    FUZZ_CHECK(!EncodedList::Parse(changed.Text(), back));
    FUZZ_CHECK(back.size() == list.size());
    for (std::size_t j = 0; j < list.size(); ++j) {
      FUZZ_CHECK(back.at(j) == (j == i ? replacement : list.at(j)));
    }
  }
}

void checkZones(std::string_view names, std::string_view states, std::size_t seed) {
  daikin::ReplyMap reply{{"zone_name", std::string(names)}, {"zone_onoff", std::string(states)}};
  daikin::airbase::ZoneLists lists;
  daikin::Zones zones;
  std::optional<std::int64_t> inUse;
  if (seed % 11 != 10) inUse = static_cast<std::int64_t>(seed % 11);
  if (auto err = lists.populate(reply, inUse, zones)) {
    FUZZ_CHECK(fuzz::OneLine(err.Message()));
    return;
  }
  FUZZ_CHECK(zones.InUse.size() <= daikin::airbase::kMaxZones);
  FUZZ_CHECK(zones.InUse.empty() == zones.String().empty());
  FUZZ_CHECK(lists.slots().size() == zones.InUse.size());
  for (daikin::Zone& zone : zones.InUse) zone.On = !zone.On;
  std::string query;
  if (lists.urlValues(zones, query)) return;
  const std::string head = "zone_name=" + std::string(names) + "&zone_onoff=";
  FUZZ_CHECK(query.starts_with(head));
  EncodedList written;
  FUZZ_CHECK(!EncodedList::Parse(query.substr(head.size()), written));
  for (std::size_t i = 0; i < zones.InUse.size(); ++i) {
    FUZZ_CHECK(written.at(lists.slots()[i]) == (zones.InUse[i].On ? "1" : "0"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> lines = linesOf(fuzz::AsText(data, size));
  std::string_view names = lines[0];
  std::string_view states = lines.size() > 1 ? lines[1] : "";
  std::vector<std::string_view> replacements(lines.begin() + (lines.size() > 1 ? 2 : 1),
                                             lines.end());
  checkList(names, replacements);
  checkList(states, replacements);
  checkZones(names, states, size);
  return 0;
}

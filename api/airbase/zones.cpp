#include "api/airbase/zones.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "api/key_value/reply.hpp"
#include "pkg/text/quote.hpp"

namespace daikin::airbase {
namespace {

constexpr std::string_view kUnused = "-";

Error listAt(const ReplyMap& reply, std::string_view key, EncodedList& out) {
  auto pair = reply.find(key);
  if (pair == reply.end()) return Error::New(fmt::format("zone reply without {}", key));
  if (auto err = EncodedList::Parse(pair->second, out)) {
    return Error::New(fmt::format("{}: {}", key, err));
  }
  return {};
}

// Whether a value may stand in a query as it is: printable ASCII that does
// not end the value or the request.
bool goesBackAsItCame(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    return c > ' ' && c < 0x7F && c != '&' && c != '#' && c != '+';
  });
}

std::optional<std::string> textAt(const ReplyMap& reply, std::string_view key) {
  auto pair = reply.find(key);
  if (pair == reply.end()) return std::nullopt;
  return pair->second;
}

}  // namespace

Error ZoneLists::populate(const ReplyMap& reply, std::optional<std::int64_t> inUse, Zones& zones) {
  if (auto ret = reply.find("ret"); ret != reply.end()) {
    if (auto err = detail::checkReplyStatus(ret->second)) return err;
  }
  EncodedList names;
  EncodedList states;
  if (auto err = listAt(reply, "zone_name", names)) return err;
  if (auto err = listAt(reply, "zone_onoff", states)) return err;
  std::size_t slots = names.size();
  if (inUse && *inUse >= 0 && static_cast<std::uint64_t>(*inUse) < slots) {
    slots = static_cast<std::size_t>(*inUse);
  }

  std::vector<Zone> inUseZones;
  std::vector<std::size_t> inUseSlots;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    if (names.at(slot) == kUnused || names.at(slot).empty()) continue;
    if (slot >= states.size()) {
      return Error::New(
          fmt::format("zone_onoff holds {} states for {} zones", states.size(), names.size()));
    }
    const std::string& state = states.at(slot);
    if (state != "0" && state != "1") {
      return Error::New(fmt::format("unknown zone state: {}", text::Quote(text::CutShort(state))));
    }
    inUseZones.push_back({names.at(slot), state == "1"});
    inUseSlots.push_back(slot);
  }
  zones.InUse = std::move(inUseZones);
  slots_ = std::move(inUseSlots);
  names_ = std::move(names);
  states_ = std::move(states);
  coolTargets_ = textAt(reply, "lztemp_c");
  heatTargets_ = textAt(reply, "lztemp_h");
  return {};
}

Error ZoneLists::urlValues(const Zones& zones, std::string& out) const {
  if (zones.InUse.size() != slots_.size()) {
    return Error::New("the zones to write are not the zones read");
  }
  EncodedList states = states_;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    states.set(slots_[i], zones.InUse[i].On ? "1" : "0");
  }
  std::string query;
  auto add = [&query](std::string_view key, const std::string& value) {
    if (!query.empty()) query += '&';
    query += key;
    query += '=';
    query += value;
    return goesBackAsItCame(value)
               ? Error()
               : Error::New(fmt::format("{} cannot go back to the unit as it "
                                        "came: {}",
                                        key, text::Quote(text::CutShort(value))));
  };
  if (auto err = add("zone_name", names_.Text())) return err;
  if (auto err = add("zone_onoff", states.Text())) return err;
  if (coolTargets_) {
    if (auto err = add("lztemp_c", *coolTargets_)) return err;
  }
  if (heatTargets_) {
    if (auto err = add("lztemp_h", *heatTargets_)) return err;
  }
  out = std::move(query);
  return {};
}

}  // namespace daikin::airbase

#include "api/records/control_info.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "api/key_value/fill.hpp"

namespace daikin {
namespace {

constexpr size_t kMaxMemoryText = 16;
constexpr std::string_view kTemperatureKey = "stemp";
constexpr std::string_view kHumidityKey = "shum";

// Memory texts go into the write's query as they are, so only short plain
// ones are taken: "25.0", "M", "AUTO", "--", "A". Anything else (an "&" or
// a blank would change the request) counts as no memory.
bool isPlainText(std::string_view text) {
  return !text.empty() && text.size() <= kMaxMemoryText &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                  c == '.' || c == '-' || c == '+' || c == '_';
         });
}

std::optional<std::string> memoryText(const ReplyMap& reply, std::string_view prefix,
                                      std::int64_t mode) {
  auto pair = reply.find(fmt::format("{}{}", prefix, mode));
  if (pair == reply.end() || !isPlainText(pair->second)) return std::nullopt;
  return std::string(pair->second);
}

ModeMemories readMemories(const ReplyMap& reply) {
  ModeMemories memories;
  for (const auto& named : modeMap) {
    std::int64_t mode = named.code;
    ModeMemory memory{memoryText(reply, "dt", mode), memoryText(reply, "dh", mode),
                      memoryText(reply, "dfr", mode), memoryText(reply, "dfd", mode),
                      memoryText(reply, "ndfd", mode)};
    // One setting for each half of a split louvre.
    if (memory.SplitFanDir && memory.SplitFanDir->size() != 2) memory.SplitFanDir.reset();
    memories.Put(mode, memory);
  }
  return memories;
}

// A memory's texts in the order they are packed.
constexpr std::array<std::optional<std::string> ModeMemory::*, 5> kMemoryTexts = {
    &ModeMemory::Temperature, &ModeMemory::Humidity, &ModeMemory::Fan, &ModeMemory::FanDir,
    &ModeMemory::SplitFanDir};

// Past the five texts of an entry that starts at `at` (after its ':'); npos
// where the text ends first.
std::size_t pastTexts(std::string_view packed, std::size_t at) {
  for (std::size_t i = 0; i < kMemoryTexts.size(); ++i) {
    if (at >= packed.size()) return std::string_view::npos;
    // Its length plus one, 0 for none, then the text.
    const std::size_t length = static_cast<unsigned char>(packed[at]);
    at += length == 0 ? 1 : length;
  }
  return at <= packed.size() ? at : std::string_view::npos;
}

// A split louvre's setting as the unit wrote it, where it is plain text.
std::optional<std::string> splitText(const ReplyMap& reply, std::string_view key) {
  auto pair = reply.find(key);
  if (pair == reply.end() || !isPlainText(pair->second)) return std::nullopt;
  return pair->second;
}

std::optional<SpecialModes> specialModesOf(const ReplyMap& reply) {
  auto adv = reply.find("adv");
  if (adv == reply.end()) return std::nullopt;
  return SpecialModes::FromAdv(adv->second);
}

// The code a split louvre shows as: vertical for up-down, horizontal for
// left-right.
std::int64_t louvreCodeOf(const SplitLouvre& split) {
  return (split.UpDown == "S" ? 1 : 0) + (split.LeftRight == "S" ? 2 : 0);
}

// A split louvre's setting for one axis of a louvre code, or a memory's.
std::optional<std::string> splitPair(std::string_view key, const std::optional<std::string>& own,
                                     const std::optional<std::string>& memory, size_t half) {
  if (!own) return std::nullopt;
  return fmt::format("{}={}", key, memory ? memory->substr(half, 1) : *own);
}

ControlFields reportedIn(const ReplyMap& reply) {
  return {reply.contains("pow"),   reply.contains("mode"),          reply.contains("f_rate"),
          reply.contains("f_dir"), reply.contains(kTemperatureKey), reply.contains(kHumidityKey)};
}

// A recalled text, or the pair the field writes of itself.
std::string pairOf(const std::optional<std::string>& recalled, std::string_view key,
                   const std::string& own) {
  return recalled ? fmt::format("{}={}", key, *recalled) : own;
}

}  // namespace

std::pair<std::size_t, std::size_t> ModeMemories::entryOf(std::int64_t mode) const {
  const std::string_view packed = packed_;
  for (std::size_t at = 0; at < packed.size();) {
    std::size_t colon = packed.find(':', at);
    if (colon == std::string_view::npos) break;
    std::int64_t code = 0;
    auto [end, ec] = std::from_chars(packed.data() + at, packed.data() + colon, code);
    std::size_t next = pastTexts(packed, colon + 1);
    if (next == std::string_view::npos) break;
    if (ec == std::errc() && end == packed.data() + colon && code == mode) return {at, next};
    at = next;
  }
  return {std::string_view::npos, std::string_view::npos};
}

ModeMemory ModeMemories::Of(std::int64_t mode) const {
  ModeMemory memory;
  auto [at, end] = entryOf(mode);
  if (at == std::string_view::npos) return memory;
  std::size_t next = packed_.find(':', at) + 1;
  for (auto text : kMemoryTexts) {
    std::size_t length = static_cast<unsigned char>(packed_[next++]);
    if (length == 0) continue;
    memory.*text = packed_.substr(next, length - 1);
    next += length - 1;
  }
  return memory;
}

bool ModeMemories::contains(std::int64_t mode) const {
  return entryOf(mode).first != std::string_view::npos;
}

void ModeMemories::Put(std::int64_t mode, const ModeMemory& memory) {
  if (auto [at, end] = entryOf(mode); at != std::string_view::npos) packed_.erase(at, end - at);
  std::string entry = std::to_string(mode) + ":";
  bool any = false;
  for (auto text : kMemoryTexts) {
    const std::optional<std::string>& kept = memory.*text;
    if (!kept || kept->size() > kMaxText) {
      entry += '\0';
      continue;
    }
    entry += static_cast<char>(kept->size() + 1);
    entry += *kept;
    any = true;
  }
  if (any) packed_ += entry;
}

Error ControlInfo::populate(const ReplyMap& reply) {
  using Rule = detail::KeyRule<ControlInfo>;
  static constexpr std::array<Rule, 7> kRules = {{
      {"ret", detail::checkRet<ControlInfo>},
      {"pow",
       [](ControlInfo& r, std::string_view, std::string_view v) { return r.Power.decode(v); }},
      {"mode",
       [](ControlInfo& r, std::string_view, std::string_view v) { return r.Mode.Decode(v); }},
      {"f_rate",
       [](ControlInfo& r, std::string_view, std::string_view v) { return r.Fan.Decode(v); }},
      {"f_dir",
       [](ControlInfo& r, std::string_view, std::string_view v) { return r.FanDir.decode(v); }},
      {kTemperatureKey, [](ControlInfo& r, std::string_view k,
                           std::string_view v) { return r.Temperature.decode(k, v); }},
      {kHumidityKey, [](ControlInfo& r, std::string_view k,
                        std::string_view v) { return r.Humidity.decode(k, v); }},
  }};
  if (auto err = detail::fill<ControlInfo>(*this, reply, kRules)) return err;
  Special = specialModesOf(reply);
  Split = {splitText(reply, "f_dir_ud"), splitText(reply, "f_dir_lr")};
  if (Split.Any()) FanDir.value = louvreCodeOf(Split);
  Memories = readMemories(reply);
  Known = reportedIn(reply);
  return {};
}

Error ControlInfo::Apply(const ControlChanges& changes) {
  const std::int64_t held = Mode.value;
  if (!changes.Temperature.empty()) {
    // A unit that reported no target still takes one under its usual key.
    daikin::Temperature asked{Temperature.value, std::string(kTemperatureKey)};
    if (auto err = asked.Set(changes.Temperature)) return err;
    Temperature = std::move(asked);
    Known.Temperature = true;
  }
  if (!changes.Mode.empty()) {
    if (auto err = Mode.Decode(changes.Mode)) return err;
  }
  if (!changes.Fan.empty()) {
    if (auto err = Fan.Decode(changes.Fan)) return err;
    Known.Fan = true;
  }
  if (Mode.value == held) return {};
  Recalled = Memories.Of(Mode.value);
  // What was asked for wins over what the unit remembers.
  if (!changes.Temperature.empty()) Recalled->Temperature.reset();
  if (!changes.Fan.empty()) Recalled->Fan.reset();
  return {};
}

void ControlInfo::SetSwing(std::int64_t code) {
  FanDir.value = code;
  // Asked for, f_dir is written even where the unit did not report it; a
  // unit that splits the louvre takes its two halves instead.
  if (!Split.Any()) Known.FanDir = true;
  if (Split.UpDown) Split.UpDown = (code & 1) != 0 ? "S" : "0";
  if (Split.LeftRight) Split.LeftRight = (code & 2) != 0 ? "S" : "0";
  if (Recalled) {
    Recalled->FanDir.reset();
    Recalled->SplitFanDir.reset();
  }
}

std::vector<std::string> ControlInfo::Lines() const {
  return {"Power: " + Power.String(),
          "Mode: " + Mode.String(),
          "Set temperature: " + Temperature.String(),
          "Set humidity: " + Humidity.String(),
          "Fan speed: " + Fan.String(),
          "Fan louvre: " + FanDir.String()};
}

std::string ControlInfo::String() const { return fmt::format("{}", fmt::join(Lines(), "\n")); }

Error ControlInfo::checkWritable() const {
  constexpr std::string_view kRefusal = "cannot write back the control settings: the unit reported";
  if (!Known.Power) return Error::New(fmt::format("{} no power", kRefusal));
  if (!Known.Mode) return Error::New(fmt::format("{} no mode", kRefusal));
  return {};
}

const ModeMemory& ControlInfo::recalled() const {
  static const ModeMemory kNone;
  return Recalled ? *Recalled : kNone;
}

Error ControlInfo::urlValues(bool withLpw, std::string& out) const {
  if (auto err = checkWritable()) return err;
  const ModeMemory& memory = recalled();
  std::vector<std::string> pairs = {Power.setUrlValues(), Mode.setUrlValues()};
  if (Known.Fan) pairs.push_back(pairOf(memory.Fan, "f_rate", Fan.setUrlValues()));
  if (Known.FanDir) pairs.push_back(pairOf(memory.FanDir, "f_dir", FanDir.setUrlValues()));
  for (const auto& pair : {splitPair("f_dir_ud", Split.UpDown, memory.SplitFanDir, 0),
                           splitPair("f_dir_lr", Split.LeftRight, memory.SplitFanDir, 1)}) {
    if (pair) pairs.push_back(*pair);
  }
  if (Known.Temperature) {
    pairs.push_back(pairOf(memory.Temperature, kTemperatureKey, Temperature.setUrlValues()));
  }
  if (Known.Humidity) {
    pairs.push_back(pairOf(memory.Humidity, kHumidityKey, Humidity.setUrlValues()));
  }
  if (withLpw) pairs.push_back("lpw=");
  out = fmt::format("{}", fmt::join(pairs, "&"));
  return {};
}

}  // namespace daikin

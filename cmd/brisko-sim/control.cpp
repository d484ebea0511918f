#include "cmd/brisko-sim/control.hpp"

#include <optional>
#include <string_view>

#include "cmd/brisko-sim/reply.hpp"

namespace sim {

TargetRange TargetRangeOf(int mode) {
  switch (mode) {
    case kModeHeat:
      return {100, 310};
    case kModeCool:
    case kModeDehumidify:
      return {180, 320};
    case kModeFan:
      return {100, 320};
    default:  // the auto modes
      return {180, 300};
  }
}

namespace {

// A client writes "--", "M" or "N/A" where the mode has no such value.
bool isPlaceholder(std::string_view text) { return text == "--" || text == "M" || text == "N/A"; }

std::optional<int> parseMode(std::string_view text) {
  if (text.size() != 1 || text == "5" || text[0] < '0' || text[0] > '7') return std::nullopt;
  return text[0] - '0';
}

bool isFanRate(std::string_view text) {
  return text == "A" || text == "B" || (text.size() == 1 && text[0] >= '3' && text[0] <= '7');
}

std::optional<int> parseDigits(std::string_view text, size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// "22", "22.0" or "22.5"; no sign, at most one decimal.
std::optional<int> parseTenths(std::string_view text) {
  size_t dot = text.find('.');
  auto whole = parseDigits(text.substr(0, dot), 3);
  if (!whole) return std::nullopt;
  if (dot == std::string_view::npos) return *whole * 10;
  auto tenth = parseDigits(text.substr(dot + 1), 1);
  if (!tenth) return std::nullopt;
  return *whole * 10 + *tenth;
}

// The value of key, or what a left-out key means under `missing`.
std::optional<std::string> valueOf(const Query& query, std::string_view key, Missing missing,
                                   std::string kept) {
  if (const std::string* value = FindValue(query, key)) return *value;
  if (missing == Missing::kKeep) return kept;
  return std::nullopt;
}

}  // namespace

size_t ControlSettings::MemorySlot(int mode) {
  return mode == kModeAuto ? size_t{kModeAuto1} : static_cast<size_t>(mode);
}

std::array<ModeMemory, 8> ControlSettings::defaultMemory() {
  std::array<ModeMemory, 8> memory;
  memory[kModeCool].temp_tenths = 240;
  memory[kModeHeat].temp_tenths = 220;
  memory[kModeDehumidify].humidity = 50;
  return memory;
}

bool IsAutoMode(int mode) { return mode == kModeAuto || mode == kModeAuto1 || mode == kModeAuto7; }

bool HasTargetTemperature(int mode) { return mode != kModeFan && mode != kModeDehumidify; }
bool HasTargetHumidity(int mode) { return mode == kModeDehumidify; }

bool AcceptsTarget(int mode, int tenths) {
  TargetRange range = TargetRangeOf(mode);
  return tenths >= range.low_tenths && tenths <= range.high_tenths;
}

bool ApplyControl(ControlSettings& settings, const Query& query, Missing missing) {
  const ModeMemory& now = settings.Current();
  // Fan rate and louvre may be left out even in a set_control_info.
  std::string fan = *valueOf(query, "f_rate", Missing::kKeep, now.fan);
  std::string fan_dir = *valueOf(query, "f_dir", Missing::kKeep, std::to_string(now.fan_dir));
  auto power = valueOf(query, "pow", missing, std::to_string(settings.power));
  auto mode_text = valueOf(query, "mode", missing, std::to_string(settings.mode));
  if (!power || (*power != "0" && *power != "1") || !mode_text) return false;
  auto mode = parseMode(*mode_text);
  if (!mode || !isFanRate(fan)) return false;
  auto dir = parseDigits(fan_dir, 1);
  if (!dir || *dir > 3) return false;

  ModeMemory next = settings.memory[ControlSettings::MemorySlot(*mode)];
  auto stemp = valueOf(query, "stemp", missing, FormatTenths(next.temp_tenths));
  // Units take a write without shum (homebridge-daikin issue #15).
  auto shum = valueOf(query, "shum", Missing::kKeep, std::to_string(next.humidity));
  if (!stemp || !shum) return false;

  if (!isPlaceholder(*stemp)) {
    auto tenths = parseTenths(*stemp);
    if (!tenths || !AcceptsTarget(*mode, *tenths)) return false;
    next.temp_tenths = *tenths;
  } else if (HasTargetTemperature(*mode)) {
    return false;
  }
  // Units remember "AUTO" as the humidity of their auto modes and take it
  // back there.
  bool autoHumidity = *shum == "AUTO" && IsAutoMode(*mode);
  if (!isPlaceholder(*shum) && !autoHumidity) {
    auto humidity = parseDigits(*shum, 3);
    if (!humidity || *humidity > 100) return false;
    next.humidity = *humidity;
  } else if (HasTargetHumidity(*mode)) {
    return false;
  }
  next.fan = fan;
  next.fan_dir = *dir;

  settings.power = *power == "1" ? 1 : 0;
  settings.mode = *mode;
  settings.memory[ControlSettings::MemorySlot(*mode)] = std::move(next);
  return true;
}

}  // namespace sim

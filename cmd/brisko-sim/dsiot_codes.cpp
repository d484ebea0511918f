#include "cmd/brisko-sim/dsiot_codes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace sim::dsiot {

const ModeLeaves& LeavesOf(int mode) {
  if (IsAutoMode(mode)) mode = kModeAuto;
  for (const ModeLeaves& m : kModes) {
    if (m.mode == mode) return m;
  }
  return kModes[2];
}

std::string FanCode(std::string_view letter) {
  for (auto [fan, code] : kFans) {
    if (fan == letter) return std::string(code);
  }
  return "0A00";
}

std::string LouvreCode(bool swinging, int position, int bytes) {
  return HexBytes(swinging ? kSwingByte : position, 1) +
         std::string(2 * static_cast<size_t>(bytes - 1), '0');
}

std::optional<int> LouvreByte(std::string_view code) {
  bool width = code.size() == 2 * kHorizontalBytes || code.size() == 2 * kVerticalBytes;
  if (!width || !std::all_of(code.begin(), code.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return std::nullopt;
  }
  auto first = SignedByte(code.substr(0, 2));
  return first ? std::optional<int>(*first & 0xFF) : std::nullopt;
}

std::string HexBytes(int value, int bytes) {
  auto bits = static_cast<std::uint32_t>(value);
  std::string out;
  for (int i = 0; i < bytes; ++i) out += fmt::format("{:02X}", (bits >> (8 * i)) & 0xFF);
  return out;
}

std::optional<int> SignedByte(std::string_view hex) {
  if (hex.size() != 2) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + 2, value, 16);
  if (ec != std::errc() || end != hex.data() + 2) return std::nullopt;
  return value >= 128 ? static_cast<int>(value) - 256 : static_cast<int>(value);
}

int HalvesOf(int tenths) { return static_cast<int>(std::lround(tenths / 5.0)); }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace sim::dsiot

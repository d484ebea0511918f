#include "api/dsiot/codes.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "pkg/text/case.hpp"
#include "pkg/text/hex.hpp"

namespace daikin::dsiot {
namespace {

// Modes 1 and 7 are auto too, as classic units number it.
constexpr std::array<ModeSettings, 5> kModes = {{
    {"0000", 6, "", "p_28", "p_24", "p_25"},      // fan
    {"0100", 4, "p_03", "p_0A", "p_07", "p_08"},  // heat
    {"0200", 3, "p_02", "p_09", "p_05", "p_06"},  // cool
    {"0300", 0, "p_1D", "p_26", "p_20", "p_21"},  // auto
    {"0500", 2, "", "p_27", "p_22", "p_23"},      // dehumidify
}};

struct FanCode {
  std::string_view code;
  std::string_view fan;
};
constexpr std::array<FanCode, 7> kFans = {{
    {"0A00", "A"},
    {"0B00", "B"},
    {"0300", "3"},
    {"0400", "4"},
    {"0500", "5"},
    {"0600", "6"},
    {"0700", "7"},
}};

// The bytes' value, least significant first, and how many bytes there are.
std::optional<std::uint32_t> littleEndian(std::string_view hex, std::size_t& bytes) {
  if (hex.empty() || hex.size() > 8 || hex.size() % 2 != 0) return std::nullopt;
  std::uint32_t value = 0;
  bytes = hex.size() / 2;
  for (std::size_t i = 0; i < bytes; ++i) {
    int high = text::HexDigit(hex[2 * i]);
    int low = text::HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    value |= static_cast<std::uint32_t>(high * 16 + low) << (8 * i);
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> unsignedHex(std::string_view hex) {
  std::size_t bytes = 0;
  auto value = littleEndian(hex, bytes);
  if (!value) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

std::optional<std::int64_t> signedHex(std::string_view hex) {
  std::size_t bytes = 0;
  auto value = littleEndian(hex, bytes);
  if (!value) return std::nullopt;
  auto number = static_cast<std::int64_t>(*value);
  std::int64_t span = std::int64_t{1} << (8 * bytes);
  return number >= span / 2 ? number - span : number;
}

std::string halfDegreesText(std::int64_t halves) {
  return fmt::format("{}{}.{}", halves < 0 ? "-" : "", std::llabs(halves) / 2,
                     std::llabs(halves) % 2 == 0 ? 0 : 5);
}

Error encodeTarget(double celsius, std::string& out) {
  double halves = celsius * 2;
  if (!(halves >= -128 && halves <= 127)) {
    return Error::New(fmt::format(
        "target temperature {} is out of range: one byte of half degrees holds -64.0 to 63.5",
        celsius));
  }
  if (halves != std::floor(halves)) {
    return Error::New(fmt::format("target temperature {} is not a whole or half degree", celsius));
  }
  auto byte = static_cast<std::uint8_t>(static_cast<std::int8_t>(halves));
  out.clear();
  text::AppendHex(out, byte);
  return {};
}

const ModeSettings* modeOfCode(std::string_view code) {
  for (const ModeSettings& mode : kModes) {
    if (text::EqualsIgnoringCase(mode.code, code)) return &mode;
  }
  return nullptr;
}

const ModeSettings* modeOfNumber(std::int64_t number) {
  if (number == 1 || number == 7) number = 0;
  for (const ModeSettings& mode : kModes) {
    if (mode.mode == number) return &mode;
  }
  return nullptr;
}

std::span<const ModeSettings> allModes() { return kModes; }

std::optional<std::string_view> fanOfCode(std::string_view code) {
  for (const FanCode& fan : kFans) {
    if (text::EqualsIgnoringCase(fan.code, code)) return fan.fan;
  }
  return std::nullopt;
}

std::optional<std::string_view> codeOfFan(std::string_view fan) {
  for (const FanCode& entry : kFans) {
    if (entry.fan == fan) return entry.code;
  }
  return std::nullopt;
}

bool swings(std::string_view louvre) {
  return louvre.size() >= 2 && text::EqualsIgnoringCase(louvre.substr(0, 2), "0F");
}

std::string louvreCode(bool swinging, std::size_t bytes) {
  std::string code(2 * bytes, '0');
  if (swinging && bytes > 0) code[1] = 'F';
  return code;
}

std::size_t hexBytes(std::string_view hex) {
  std::size_t bytes = 0;
  return littleEndian(hex, bytes) ? bytes : 0;
}

}  // namespace daikin::dsiot

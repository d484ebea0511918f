#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cmd/brisko-sim/control.hpp"

// How a unit of the newer firmware writes its settings in its property
// trees: hex bytes, little-endian, in place of the classic codes.
namespace sim::dsiot {

// Each mode keeps its own target temperature, fan rate and louvre, each a
// leaf of e_1002/e_3001.
struct ModeLeaves {
  int mode;
  std::string_view code;
  std::string_view temperature;  // empty: the mode has none
  std::string_view fan;
  std::string_view vertical;
  std::string_view horizontal;
};
inline constexpr std::array<ModeLeaves, 5> kModes = {{
    {kModeFan, "0000", "", "p_28", "p_24", "p_25"},
    {kModeHeat, "0100", "p_03", "p_0A", "p_07", "p_08"},
    {kModeCool, "0200", "p_02", "p_09", "p_05", "p_06"},
    {kModeAuto, "0300", "p_1D", "p_26", "p_20", "p_21"},
    {kModeDehumidify, "0500", "", "p_27", "p_22", "p_23"},
}};

// The special modes' leaves: powerful e_1002/e_3002/p_44, econo
// e_1002/e_3003/p_24; no streamer leaf is known.
inline constexpr std::string_view kPowerfulBranch = "e_3002";
inline constexpr std::string_view kPowerfulLeaf = "p_44";
inline constexpr std::string_view kEconoBranch = "e_3003";
inline constexpr std::string_view kEconoLeaf = "p_24";

// The leaves of a classic mode code; the three auto codes share one.
const ModeLeaves& LeavesOf(int mode);

// Fan rates: the classic letter and the unit's code.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kFans = {{
    {"A", "0A00"},
    {"B", "0B00"},
    {"3", "0300"},
    {"4", "0400"},
    {"5", "0500"},
    {"6", "0600"},
    {"7", "0700"},
}};
std::string FanCode(std::string_view letter);

// Units send a louvre in four bytes (vertical) or three (horizontal); on
// either leaf they take three or four: pydaikin writes "0F0000" to both.
// The first byte says what the louvre does: 0F swings, 00 stands still,
// any other is a position it stands at (pydaikin's "down" is 17000000).
inline constexpr int kVerticalBytes = 4;
inline constexpr int kHorizontalBytes = 3;
inline constexpr int kSwingByte = 0x0F;
// The louvre's code: 0F, or the position where it does not swing, then
// zeros.
std::string LouvreCode(bool swinging, int position, int bytes);
// The first byte of a written louvre of three or four bytes; nothing for a
// value of another form.
std::optional<int> LouvreByte(std::string_view code);

// Little-endian two's complement, `bytes` bytes, in upper-case hex.
std::string HexBytes(int value, int bytes);
// One byte of hex, either case, as a signed number.
std::optional<int> SignedByte(std::string_view hex);
// Tenths of a degree in half degrees, to the nearest.
int HalvesOf(int tenths);
std::string Upper(std::string_view text);

}  // namespace sim::dsiot

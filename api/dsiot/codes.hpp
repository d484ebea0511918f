#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/error.hpp"

// How the units of the newer firmware write their settings and readings:
// numbers as little-endian hex texts, temperatures in whole or half degrees,
// and one set of settings per operating mode.
namespace daikin::dsiot {

// A number of one to four bytes as little-endian hex text, either case:
// two's complement for signedHex ("F6FF" is -10), plain for unsignedHex.
std::optional<std::int64_t> signedHex(std::string_view hex);
std::optional<std::int64_t> unsignedHex(std::string_view hex);

// A count of half degrees as a temperature text with one decimal ("-4.5").
std::string halfDegreesText(std::int64_t halves);

// A target temperature as the unit takes it: one byte of half degrees, in
// lowercase hex (23 is "2e"). Refuses what one byte cannot hold exactly.
Error encodeTarget(double celsius, std::string& out);

// One operating mode: its code, the mode number it reads as, and the names
// (under e_1002/e_3001) of its own target temperature, fan rate and louvre
// settings; empty where the mode has none.
struct ModeSettings {
  std::string_view code;
  std::int64_t mode;
  std::string_view temperature;
  std::string_view fan;
  std::string_view vertical;
  std::string_view horizontal;
};

// The mode of a unit's code, or nullptr.
const ModeSettings* modeOfCode(std::string_view code);
// The mode a mode number switches to (the three auto numbers to auto), or
// nullptr.
const ModeSettings* modeOfNumber(std::int64_t mode);
std::span<const ModeSettings> allModes();

// A fan rate code of the unit ("0A00") as the fan code it stands for ("A"),
// and back.
std::optional<std::string_view> fanOfCode(std::string_view code);
std::optional<std::string_view> codeOfFan(std::string_view fan);

// Whether a louvre setting swings: its first byte is 0F.
bool swings(std::string_view louvre);
// A louvre setting of `bytes` bytes: 0F and zeros to swing, all zeros to
// stop ("0F0000", "00000000").
std::string louvreCode(bool swinging, std::size_t bytes);
// The bytes of a hex value of one to four bytes, or 0 for text that is none.
std::size_t hexBytes(std::string_view hex);

}  // namespace daikin::dsiot

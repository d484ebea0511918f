#include "api/airbase/codes.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "api/values/numbers.hpp"

namespace daikin::airbase {
namespace {

// AirBase mode, classic mode; the first classic auto stands for the three.
constexpr std::array<std::pair<std::int64_t, std::int64_t>, 5> kModes = {{
    {0, 6},
    {1, 4},
    {2, 3},
    {3, 0},
    {kModeDry, 2},
}};

constexpr std::array<std::string_view, 5> kRateCodes = {"3", "4", "5", "6", "7"};

}  // namespace

std::optional<std::int64_t> classicMode(std::int64_t airbase) {
  for (auto [own, classic] : kModes) {
    if (own == airbase) return classic;
  }
  return std::nullopt;
}

std::optional<std::int64_t> airbaseMode(std::int64_t classic) {
  if (classic == 1 || classic == 7) classic = 0;
  for (auto [own, shown] : kModes) {
    if (shown == classic) return own;
  }
  return std::nullopt;
}

std::optional<std::string_view> classicFan(std::int64_t rate, bool automatic) {
  if (rate < 0 || rate > 5) return std::nullopt;
  if (automatic || rate == 0) return "A";
  return kRateCodes[static_cast<std::size_t>(rate - 1)];
}

std::optional<std::int64_t> airbaseRate(std::string_view classic) {
  if (classic == "3") return 1;
  if (classic == "5") return 3;
  if (classic == "7") return 5;
  return std::nullopt;
}

Error readNumber(std::string_view key, std::string_view text, std::optional<std::int64_t>& out) {
  std::int64_t number = 0;
  if (auto err = detail::readInteger(text, number)) {
    return Error::New(fmt::format("invalid {} value: {} (err={})", key, text, err));
  }
  out = number;
  return {};
}

Error readFlag(std::string_view key, std::string_view text, std::optional<bool>& out) {
  if (text != "0" && text != "1") return Error::New(fmt::format("unknown {} value: {}", key, text));
  out = text == "1";
  return {};
}

}  // namespace daikin::airbase

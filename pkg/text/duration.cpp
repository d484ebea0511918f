#include "pkg/text/duration.hpp"

#include <array>
#include <cstdint>

namespace text {
namespace {

struct Unit {
  std::string_view name;
  std::int64_t milliseconds;
};

// "ms" before "m", so that the longer name wins.
constexpr std::array<Unit, 4> kUnits = {{{"ms", 1}, {"h", 3'600'000}, {"m", 60'000}, {"s", 1000}}};

constexpr std::int64_t kLongest =
    std::chrono::duration_cast<std::chrono::milliseconds>(kLongestDuration).count();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits, each step checked against the bound: a number of any length reads
// in constant room.
bool readDigits(std::string_view text, std::size_t& at, std::int64_t& value, int& count) {
  value = 0;
  count = 0;
  while (at < text.size() && isDigit(text[at])) {
    if (value <= kLongest) value = value * 10 + (text[at] - '0');
    ++at;
    ++count;
  }
  return count > 0;
}

const Unit* unitAt(std::string_view text, std::size_t at) {
  for (const Unit& unit : kUnits) {
    if (text.substr(at).starts_with(unit.name)) return &unit;
  }
  return nullptr;
}

}  // namespace

brisko::Error ParseDuration(std::string_view text, std::chrono::milliseconds& out) {
  const brisko::Error notOne = brisko::Error::New("not a duration such as 30s, 5m or 1h30m");
  if (text.empty()) return notOne;
  std::int64_t total = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::int64_t whole = 0;
    int wholeDigits = 0;
    bool hasWhole = readDigits(text, at, whole, wholeDigits);
    // Up to three decimals of the unit count: no unit is shorter than a
    // millisecond, and "1.0001h" is still under one more.
    std::int64_t fraction = 0;
    std::int64_t scale = 1;
    bool hasFraction = false;
    if (at < text.size() && text[at] == '.') {
      ++at;
      while (at < text.size() && isDigit(text[at])) {
        if (scale < 1'000'000) {
          fraction = fraction * 10 + (text[at] - '0');
          scale *= 10;
        }
        ++at;
        hasFraction = true;
      }
    }
    if (!hasWhole && !hasFraction) return notOne;
    const Unit* unit = unitAt(text, at);
    if (unit == nullptr) return notOne;
    at += unit->name.size();
    if (whole > kLongest) return brisko::Error::New("at most 8760h");
    total += whole * unit->milliseconds + fraction * unit->milliseconds / scale;
    if (total > kLongest) return brisko::Error::New("at most 8760h");
  }
  out = std::chrono::milliseconds(total);
  return {};
}

}  // namespace text

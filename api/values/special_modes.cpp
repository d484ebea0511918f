#include "api/values/special_modes.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace daikin {
namespace {

using Flag = bool SpecialModes::*;

constexpr std::array<std::pair<std::string_view, Flag>, 3> kCodes = {{
    {"2", &SpecialModes::Powerful},
    {"12", &SpecialModes::Econo},
    {"13", &SpecialModes::Streamer},
}};

}  // namespace

SpecialModes SpecialModes::FromAdv(std::string_view adv) {
  SpecialModes modes;
  while (!adv.empty()) {
    std::string_view code = adv.substr(0, adv.find('/'));
    adv.remove_prefix(std::min(adv.size(), code.size() + 1));
    for (const auto& [known, flag] : kCodes) {
      if (code == known) modes.*flag = true;
    }
  }
  return modes;
}

std::string SpecialModes::Adv() const {
  std::string adv;
  for (const auto& [code, flag] : kCodes) {
    if (!(this->*flag)) continue;
    if (!adv.empty()) adv += '/';
    adv += code;
  }
  return adv;
}

}  // namespace daikin

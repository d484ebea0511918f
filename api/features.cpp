#include "api/features.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace daikin {
namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

Error cannotSet(std::string_view setting, std::string_view value, std::string_view because) {
  return Error::New(fmt::format("cannot set {} {}: the unit {}", setting, value, because));
}

Error fitSwing(const Features& unit, std::optional<std::int64_t>& swing) {
  if (!swing) return {};
  bool none = !unit.SwingVertical && !unit.SwingHorizontal;
  if (none && *swing == 0) {
    swing.reset();
    return {};
  }
  bool vertical = (*swing & 1) != 0;
  bool horizontal = (*swing & 2) != 0;
  if ((!vertical || unit.SwingVertical) && (!horizontal || unit.SwingHorizontal)) return {};
  std::string_view name = kSwingNames[static_cast<size_t>(*swing & 3)];
  if (none) return cannotSet("swing", name, "has no louvre swing");
  std::vector<std::string_view> supported = {kSwingNames[0]};
  if (unit.SwingVertical) supported.push_back(kSwingNames[1]);
  if (unit.SwingHorizontal) supported.push_back(kSwingNames[2]);
  return cannotSet("swing", name, "supports swing " + listed(supported));
}

Error fitSpecialMode(const Features& unit, SpecialMode mode, std::optional<bool>& on) {
  if (!on || unit.Has(mode)) return {};
  if (!*on) {
    on.reset();
    return {};
  }
  std::vector<std::string_view> supported;
  for (SpecialMode other : kSpecialModes) {
    if (unit.Has(other)) supported.push_back(NameOf(other));
  }
  if (supported.empty()) return cannotSet(NameOf(mode), "on", "has no special modes");
  return cannotSet(NameOf(mode), "on", "supports " + listed(supported));
}

Error fitDemand(const Features& unit, std::optional<int>& cap) {
  if (!cap || unit.DemandControl) return {};
  if (*cap == 0) {
    cap.reset();
    return {};
  }
  return cannotSet("demand", std::to_string(*cap), "has no demand control");
}

}  // namespace

Error FitTo(const Features& unit, FeatureSettings& wanted) {
  if (auto err = fitSwing(unit, wanted.Swing)) return err;
  for (SpecialMode mode : kSpecialModes) {
    if (auto err = fitSpecialMode(unit, mode, wanted.Of(mode))) return err;
  }
  return fitDemand(unit, wanted.DemandCap);
}

}  // namespace daikin

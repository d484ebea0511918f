#include "api/dsiot/features.hpp"

#include <string>

namespace daikin::dsiot {
namespace {

constexpr std::string_view kModeSettings = "e_1002/e_3001/";

// The bytes of a text leaf that holds a hex value; 0 for anything else.
std::size_t widthOf(const Answer& answer, std::string_view name) {
  const Value* value = answer.Find(name);
  if (value == nullptr || value->kind != Value::Kind::kText) return 0;
  return hexBytes(value->text);
}

bool isOn(const Answer& answer, std::string_view name) {
  const Value* value = answer.Find(name);
  return value != nullptr && value->kind == Value::Kind::kText && value->text == "01";
}

std::string settingOf(std::string_view name) {
  return std::string(kModeSettings) + std::string(name);
}

}  // namespace

TreeFeatures treeFeaturesOf(const Answer& indoor, const Answer* outdoor) {
  TreeFeatures features;
  for (const ModeSettings& mode : allModes()) {
    features.louvres[mode.mode] = {widthOf(indoor, settingOf(mode.vertical)),
                                   widthOf(indoor, settingOf(mode.horizontal))};
  }
  features.econo = widthOf(indoor, kEconoLeaf) == 1;
  features.econoOn = isOn(indoor, kEconoLeaf);
  features.powerfulOutdoor =
      outdoor != nullptr && Succeeded(outdoor->rsc) && widthOf(*outdoor, kOutdoorPowerfulLeaf) == 1;
  if (features.powerfulOutdoor) {
    features.powerful = true;
    features.powerfulOn = isOn(*outdoor, kOutdoorPowerfulLeaf);
  } else {
    features.powerful = widthOf(indoor, kPowerfulLeaf) == 1;
    features.powerfulOn = isOn(indoor, kPowerfulLeaf);
  }
  return features;
}

LouvreWidths louvreOf(const TreeFeatures& features, std::int64_t mode) {
  const ModeSettings* settings = modeOfNumber(mode);
  if (settings == nullptr) return {};
  auto louvre = features.louvres.find(settings->mode);
  return louvre == features.louvres.end() ? LouvreWidths{} : louvre->second;
}

void addSwingOf(const ControlInfo& control, std::optional<std::int64_t> swing,
                const TreeFeatures& features, std::vector<Setting>& out) {
  if (!swing || control.Power.value != 1) return;
  const ModeSettings* mode = modeOfNumber(control.Mode.value);
  if (mode == nullptr) return;
  LouvreWidths widths = louvreOf(features, control.Mode.value);
  std::int64_t code = *swing;
  if (widths.vertical > 0) {
    out.push_back({settingOf(mode->vertical), louvreCode((code & 1) != 0, widths.vertical)});
  }
  if (widths.horizontal > 0) {
    out.push_back({settingOf(mode->horizontal), louvreCode((code & 2) != 0, widths.horizontal)});
  }
}

}  // namespace daikin::dsiot

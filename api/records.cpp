#include "api/records.hpp"

namespace daikin {

std::string Records::String() const {
  std::string text;
  if (BasicInfo) text += BasicInfo->String() + "\n";
  if (ControlInfo) text += ControlInfo->String() + "\n";
  if (SensorInfo) text += SensorInfo->String() + "\n";
  if (PowerInfo) text += PowerInfo->String() + "\n";
  if (Zones && !Zones->InUse.empty()) text += Zones->String() + "\n";
  return text;
}

std::vector<std::string> Records::Lines() const {
  std::vector<std::string> lines;
  auto add = [&lines](const auto& record) {
    if (!record) return;
    auto more = record->Lines();
    lines.insert(lines.end(), more.begin(), more.end());
  };
  add(BasicInfo);
  add(ControlInfo);
  add(SensorInfo);
  add(PowerInfo);
  add(Zones);
  return lines;
}

}  // namespace daikin

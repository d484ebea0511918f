#include "cmd/brisko/serve/sd_targets.hpp"

#include <nlohmann/json.hpp>

#include "api/unit_kind.hpp"
#include "pkg/text/utf8.hpp"

namespace serve {

std::string ServiceDiscoveryTargets(const UnitTable& units) {
  nlohmann::ordered_json groups = nlohmann::ordered_json::array();
  for (const auto& [address, unit] : units) {
    const daikin::Daikin& last = unit->last;
    std::string name = last.BasicInfo ? text::ReplaceInvalidUtf8(last.BasicInfo->Name.value) : "";
    std::string_view kind = daikin::NameOf(KindOf(*unit));
    nlohmann::ordered_json labels = {
        {"__meta_daikin_address", address},
        {"__meta_daikin_name", name},
        {"__meta_daikin_mac", text::ReplaceInvalidUtf8(unit->mac)},
        {"__meta_daikin_kind", std::string(kind)},
    };
    groups.push_back({{"targets", {address}}, {"labels", std::move(labels)}});
  }
  return groups.dump() + "\n";
}

}  // namespace serve

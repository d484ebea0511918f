#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "cmd/brisko-sim/unit.hpp"

// The property trees a unit of the newer firmware reads out, each at its
// path below /dsiot/edge, built from the unit's state as it answers.
namespace sim::dsiot {

// Answers keep their keys in the order units send them.
using Json = nlohmann::ordered_json;

inline constexpr std::string_view kAdapterInfo = "/dsiot/edge.adp_i";
inline constexpr std::string_view kAdapterSettings = "/dsiot/edge.adp_d";
inline constexpr std::string_view kDeviceInfo = "/dsiot/edge.dev_i";
inline constexpr std::string_view kIndoor = "/dsiot/edge/adr_0100.dgc_status";
inline constexpr std::string_view kOutdoor = "/dsiot/edge/adr_0200.dgc_status";
inline constexpr std::string_view kWeekPower = "/dsiot/edge/adr_0100.i_power.week_power";
inline constexpr std::string_view kYearPower = "/dsiot/edge/adr_0100.i_power.year_power";

// What a read gets of each property besides its name ("pn"): its kind
// ("pt": 1 a branch, 2 writable, 3 read-only), its value ("pv") and what
// the value may be ("md"). "?filter=pv,pt,md" lists them; without a filter
// a read gets the kind and the value.
struct Fields {
  bool pt = true;
  bool pv = true;
  bool md = false;
};

// The fields the "to" of a read asks for.
Fields FieldsOf(std::string_view to);

// The tree at `path` (no query), with these fields; nothing where the unit
// has no such path.
std::optional<Json> TreeAt(const Unit& unit, std::string_view path, Fields fields);

}  // namespace sim::dsiot

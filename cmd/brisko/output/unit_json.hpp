#pragma once

// The members of a unit's JSON object: every value its records hold, typed.
// Readings are numbers, or null where the unit gave none; coded settings
// are their code beside its name; unit texts are UTF-8 (see PutText).

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>
#include <vector>

#include "api/daikin.hpp"

namespace unit_json {

using Object = nlohmann::ordered_json;

// Puts a text of the unit under key. A text that is not UTF-8 gets U+FFFD
// for each bad byte, and its bytes as hex digits under key + "_hex".
void PutText(Object& object, std::string_view key, std::string_view raw);

// kind, and what the identity record holds: name, type, firmware, revision,
// mac.
void PutIdentity(Object& object, const daikin::Daikin& unit);
// How a control setting the unit did not report is shown: null beside the
// others (a status), or left out (what a switch wrote, which sends only
// what the unit reported).
enum class Unreported { kNull, kLeftOut };

// power, mode, target_temperature, target_humidity, fan, louvre (also a
// split one, shown as one).
void PutControl(Object& object, const daikin::ControlInfo& control, Unreported unreported);
// special_modes: powerful, econo, streamer, each on or off; null where the
// unit reports none.
void PutSpecialModes(Object& object, const daikin::ControlInfo& control);
// What a switch wrote after its control write: special_modes, those
// written, and demand_cap, the percent or null for demand control off.
void PutFollowUps(Object& written, const daikin::FeatureSettings& followUps);
// inside_temperature, inside_humidity, outside_temperature.
void PutSensors(Object& object, const daikin::SensorInfo& sensors);
// compressor_hz, power_draw_w, wifi_rssi_dbm, error_code: what the status
// block leaves out, each null where the unit gave none.
void PutMoreReadings(Object& object, const daikin::Records& unit);
// energy_today: cooling and heating, in kWh.
void PutEnergy(Object& object, const daikin::PowerInfo& energy);
// energy_this_year: cooling_kwh, heating_kwh and total_kwh of this year
// so far, each null where the unit gave none (also with no history).
void PutEnergyThisYear(Object& object, const daikin::Boxed<daikin::EnergyHistory>& history);
// days, [{date, cooling_kwh, heating_kwh, total_kwh}], and months,
// [{month, ...}], oldest first; both empty for a unit without history.
void PutHistory(Object& object, const daikin::DatedHistory& history);
// zones: a list of {"name": text, "on": bool}, in the unit's order.
void PutZones(Object& object, const std::vector<daikin::Zone>& zones);

}  // namespace unit_json

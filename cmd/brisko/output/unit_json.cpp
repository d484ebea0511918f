#include "cmd/brisko/output/unit_json.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "cmd/brisko/output/reading.hpp"
#include "pkg/text/hex.hpp"
#include "pkg/text/utf8.hpp"

namespace unit_json {
namespace {

template <class Number>
Object numberOrNull(const std::optional<Number>& reading) {
  if (!reading) return nullptr;
  return *reading;
}

// {"code": 3, "name": "Cool"}; the name as the status block shows it.
template <class Coded>
Object coded(const Coded& value) {
  Object object = Object::object();
  object["code"] = value.value;
  object["name"] = value.String();
  return object;
}

// The kWh of each direction, null where the unit gave none.
void putAmounts(Object& object, const daikin::EnergyAmounts& amounts) {
  auto kwh = [](std::optional<std::int64_t> wattHours) -> std::optional<double> {
    if (!wattHours) return std::nullopt;
    return static_cast<double>(*wattHours) / 1000;
  };
  object["cooling_kwh"] = numberOrNull(kwh(amounts.CoolingWh));
  object["heating_kwh"] = numberOrNull(kwh(amounts.HeatingWh));
  object["total_kwh"] = numberOrNull(kwh(amounts.TotalWh));
}

}  // namespace

void PutText(Object& object, std::string_view key, std::string_view raw) {
  if (text::IsValidUtf8(raw)) {
    object[std::string(key)] = std::string(raw);
    return;
  }
  object[std::string(key)] = text::ReplaceInvalidUtf8(raw);
  object[std::string(key) + "_hex"] = text::HexBytes(raw);
}

void PutIdentity(Object& object, const daikin::Daikin& unit) {
  std::string_view kind = daikin::NameOf(unit.Kind());
  object["kind"] = kind.empty() ? Object(nullptr) : Object(std::string(kind));
  if (!unit.BasicInfo) return;
  const daikin::BasicInfo& identity = *unit.BasicInfo;
  PutText(object, "name", identity.Name.value);
  PutText(object, "type", identity.Type.value);
  PutText(object, "firmware", identity.Version.value);
  PutText(object, "revision", identity.Revision.value);
  if (identity.Mac.value.empty()) {
    object["mac"] = nullptr;
  } else {
    PutText(object, "mac", identity.Mac.value);
  }
}

void PutControl(Object& object, const daikin::ControlInfo& control, Unreported unreported) {
  const daikin::ControlFields& known = control.Known;
  auto put = [&](const char* key, bool reported, Object value) {
    if (reported) {
      object[key] = std::move(value);
    } else if (unreported == Unreported::kNull) {
      object[key] = nullptr;
    }
  };
  put("power", known.Power, coded(control.Power));
  put("mode", known.Mode, coded(control.Mode));
  put("target_temperature", known.Temperature, numberOrNull(Reading(control.Temperature)));
  put("target_humidity", known.Humidity, numberOrNull(Reading(control.Humidity)));
  put("fan", known.Fan, coded(control.Fan));
  put("louvre", known.FanDir || control.Split.Any(), coded(control.FanDir));
}

void PutSpecialModes(Object& object, const daikin::ControlInfo& control) {
  if (!control.Special) {
    object["special_modes"] = nullptr;
    return;
  }
  const daikin::SpecialModes& on = *control.Special;
  object["special_modes"] = {
      {"powerful", on.Powerful}, {"econo", on.Econo}, {"streamer", on.Streamer}};
}

void PutFollowUps(Object& written, const daikin::FeatureSettings& followUps) {
  Object modes = Object::object();
  for (daikin::SpecialMode mode : daikin::kSpecialModes) {
    if (const auto& on = followUps.Of(mode)) modes[std::string(daikin::NameOf(mode))] = *on;
  }
  if (!modes.empty()) written["special_modes"] = std::move(modes);
  if (followUps.DemandCap) {
    written["demand_cap"] =
        *followUps.DemandCap == 0 ? Object(nullptr) : Object(*followUps.DemandCap);
  }
}

void PutSensors(Object& object, const daikin::SensorInfo& sensors) {
  object["inside_temperature"] = numberOrNull(Reading(sensors.HomeTemperature));
  object["inside_humidity"] = numberOrNull(Reading(sensors.Humidity));
  object["outside_temperature"] = numberOrNull(Reading(sensors.OutsideTemperature));
}

void PutMoreReadings(Object& object, const daikin::Records& unit) {
  MoreReadings readings = MoreReadingsOf(unit);
  object["compressor_hz"] = numberOrNull(readings.compressorHz);
  object["power_draw_w"] = numberOrNull(readings.powerDrawWatts);
  object["wifi_rssi_dbm"] = numberOrNull(readings.wifiSignalDbm);
  object["error_code"] = numberOrNull(readings.errorCode);
}

void PutEnergy(Object& object, const daikin::PowerInfo& energy) {
  Object today = Object::object();
  today["cooling"] = numberOrNull(Reading(energy.DayCool));
  today["heating"] = numberOrNull(Reading(energy.DayHeat));
  object["energy_today"] = std::move(today);
}

void PutEnergyThisYear(Object& object, const daikin::Boxed<daikin::EnergyHistory>& history) {
  Object year = Object::object();
  bool read = history && history->Status == daikin::HistoryStatus::kRead;
  putAmounts(year, read ? history->YearSoFar() : daikin::EnergyAmounts{});
  object["energy_this_year"] = std::move(year);
}

void PutHistory(Object& object, const daikin::DatedHistory& history) {
  Object days = Object::array();
  for (const daikin::DatedDay& day : history.Days) {
    Object entry = Object::object();
    entry["date"] =
        fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.Date.year()),
                    static_cast<unsigned>(day.Date.month()), static_cast<unsigned>(day.Date.day()));
    putAmounts(entry, day.Energy);
    days.push_back(std::move(entry));
  }
  Object months = Object::array();
  for (const auto* year : {&history.LastYear, &history.ThisYear}) {
    for (const daikin::DatedMonth& month : *year) {
      Object entry = Object::object();
      entry["month"] = fmt::format("{:04}-{:02}", static_cast<int>(month.Month.year()),
                                   static_cast<unsigned>(month.Month.month()));
      putAmounts(entry, month.Energy);
      months.push_back(std::move(entry));
    }
  }
  object["days"] = std::move(days);
  object["months"] = std::move(months);
}

void PutZones(Object& object, const std::vector<daikin::Zone>& zones) {
  Object list = Object::array();
  for (const daikin::Zone& zone : zones) {
    Object entry = Object::object();
    PutText(entry, "name", zone.Name);
    entry["on"] = zone.On;
    list.push_back(std::move(entry));
  }
  object["zones"] = std::move(list);
}

}  // namespace unit_json

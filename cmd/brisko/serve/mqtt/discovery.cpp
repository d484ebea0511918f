/*
 * Builds the Home Assistant discovery configs of one unit: a climate entity, sensors, and switches
 * for the streamer and the zones. DiscoveryConfigs runs an Entities object through climate,
 * sensors and switches, each of which appends pairs of topic and JSON text, and then takes the
 * list out. The entities share the unit's one state topic and pick their value from it by
 * template, while their commands go to the topics that ParseCommand reads. What is declared
 * follows from the unit's features and its last reading, so the same unit can yield more entities
 * once more has been read.
 */
#include "cmd/brisko/serve/mqtt/discovery.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "api/values/fan.hpp"
#include "cmd/brisko/config/version.hpp"
#include "cmd/brisko/output/reading.hpp"
#include "cmd/brisko/serve/mqtt/command.hpp"
#include "pkg/text/utf8.hpp"

namespace serve::mqtt {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kBridgeName = "brisko";

// The climate entity's mode from the state: off while the power is off,
// else the unit's mode (the three autos one). Plain tests, no literals of
// lists or dicts: openHAB renders these with Jinjava, not Jinja.
constexpr std::string_view kModeTemplate =
    "{% if value_json.power and value_json.power.code == 0 %}off{% elif value_json.mode %}"
    "{% set c = value_json.mode.code %}{% if c == 2 %}dry{% elif c == 3 %}cool{% elif c == 4 "
    "%}heat{% elif c == 6 %}fan_only{% else %}auto{% endif %}{% else %}None{% endif %}";
// The words are those swingOf accepts, so a state shown can be sent back as a command. Without a
// louvre reading the result is None, not "off".
constexpr std::string_view kSwingTemplate =
    "{% if value_json.louvre %}{% set c = value_json.louvre.code %}{% if c == 1 %}vertical{% "
    "elif c == 2 %}horizontal{% elif c == 3 %}both{% else %}off{% endif %}{% else %}None{% "
    "endif %}";
// Powerful is tested first: a unit that reports both special modes shows "boost", since just one
// preset can be shown.
constexpr std::string_view kPresetTemplate =
    "{% set s = value_json.special_modes %}{% if s and s.powerful %}boost{% elif s and s.econo "
    "%}eco{% else %}none{% endif %}";
// A side that is null counts as 0 as long as the other has a value: cooling 1.2 with heating null
// gives 1.2. Both null gives None, so that a missing reading is not taken for zero use.
constexpr std::string_view kEnergyTemplate =
    "{% set e = value_json.energy_today %}{% if e.cooling is none and e.heating is none "
    "%}None{% else %}{{ ((e.cooling or 0) + (e.heating or 0)) | round(1) }}{% endif %}";

// Names and versions reported by a unit pass through here before they enter JSON. onOffSwitch
// dumps its payloads with the library's default handler, which throws on invalid UTF-8, so a zone
// name has to be mended before it gets there.
std::string text(std::string_view raw) { return text::ReplaceInvalidUtf8(raw); }

// Collects the configs of one unit. It holds references to the unit and the topics, so both must
// outlive it; DiscoveryConfigs keeps it within one call.
class Entities {
 public:
  Entities(const DiscoveredUnit& unit, const Topics& topics) : unit_(unit), topics_(topics) {}

  // The parts every entity has: its id, the device, availability.
  Json base(std::string_view object, std::string name) const {
    Json config = Json::object();
    config["name"] = std::move(name);
    // Home Assistant recognises an entity by this id across restarts: renaming an object makes a
    // new entity there instead of changing the old one.
    config["unique_id"] = fmt::format("brisko_{}_{}", unit_.id, object);
    config["device"] = device();
    // With "all" below, the entity counts as available only while both the bridge's topic and the
    // unit's say so. No payloads are named, so Home Assistant's defaults "online" and "offline"
    // apply to both.
    config["availability"] =
        Json::array({{{"topic", topics_.Bridge()}}, {{"topic", topics_.Availability(unit_.id)}}});
    config["availability_mode"] = "all";
    config["origin"] = {{"name", kBridgeName}, {"sw_version", std::string(kVersion)}};
    return config;
  }

  void add(std::string_view component, std::string_view object, const Json& config) {
    // The replace handler keeps a stray invalid byte from throwing here. The JSON type keeps its
    // keys in the order they were added, so equal input gives equal text.
    configs_.push_back({topics_.Config(component, unit_.id, object),
                        config.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  }

  // The names of the fan codes the unit takes, in the order of fanMap.
  static Json fanModes(const daikin::Features& can) {
    Json names = Json::array();
    for (const auto& entry : daikin::fanMap) {
      if (entry.variant) continue;
      const auto& codes = can.FanCodes;
      // A unit without a code list is offered all names that are no variants; a list that is there
      // but empty yields no names, and climate then leaves the fan keys out.
      if (codes && std::find(codes->begin(), codes->end(), entry.code) == codes->end()) continue;
      names.push_back(entry.word);
    }
    return names;
  }

  // Declares the one climate entity. Keys for humidity, fan, swing and presets are added only
  // where the unit has them, so Home Assistant shows no control that the unit lacks.
  void climate() {
    const std::string state = topics_.State(unit_.id);
    Json config = base("climate", "Air conditioner");
    const daikin::Features& can = unit_.features;
    // The words must be ones parsePlain knows for the mode topic, and those kModeTemplate can
    // yield. Only "dry" depends on the unit.
    Json modes = {"off", "auto", "cool", "heat"};
    if (can.Dehumidify) modes.push_back("dry");
    modes.push_back("fan_only");
    config["modes"] = std::move(modes);
    config["mode_command_topic"] = topics_.Command(unit_.id, CommandTopic::kMode);
    config["mode_state_topic"] = state;
    config["mode_state_template"] = kModeTemplate;
    config["temperature_command_topic"] = topics_.Command(unit_.id, CommandTopic::kTemperature);
    config["temperature_state_topic"] = state;
    config["temperature_state_template"] = "{{ value_json.target_temperature }}";
    config["current_temperature_topic"] = state;
    config["current_temperature_template"] = "{{ value_json.inside_temperature }}";
    // Declared only when the last read held a humidity value, under the same test as the humidity
    // sensor in sensors().
    if (unit_.last.SensorInfo && Reading(unit_.last.SensorInfo->Humidity)) {
      config["current_humidity_topic"] = state;
      config["current_humidity_template"] = "{{ value_json.inside_humidity }}";
    }
    // The same constants temperatureOf checks against, so the range offered and the range accepted
    // cannot drift apart.
    config["min_temp"] = kLeastTarget;
    config["max_temp"] = kMostTarget;
    config["temp_step"] = can.TargetStep;
    config["precision"] = can.TargetStep;
    config["temperature_unit"] = "C";
    Json fans = fanModes(can);
    if (!fans.empty()) {
      config["fan_modes"] = std::move(fans);
      config["fan_mode_command_topic"] = topics_.Command(unit_.id, CommandTopic::kFan);
      config["fan_mode_state_topic"] = state;
      config["fan_mode_state_template"] = "{{ value_json.fan.name if value_json.fan else None }}";
    }
    if (can.SwingVertical || can.SwingHorizontal) {
      // The braces make a list of one element, not a plain string, which is what lets the other
      // names be pushed onto it.
      Json swings = {"off"};
      if (can.SwingVertical) swings.push_back("vertical");
      if (can.SwingHorizontal) swings.push_back("horizontal");
      // Offered only when both directions can swing; a unit with vertical alone gets "off" and
      // "vertical".
      if (can.SwingVertical && can.SwingHorizontal) swings.push_back("both");
      config["swing_modes"] = std::move(swings);
      const std::string command = topics_.Command(unit_.id, CommandTopic::kSwing);
      // Home Assistant's names, then openHAB's for the same (each drops
      // the keys it does not know).
      for (std::string_view key : {"swing_mode", "swing"}) {
        config[fmt::format("{}_command_topic", key)] = command;
        config[fmt::format("{}_state_topic", key)] = state;
        config[fmt::format("{}_state_template", key)] = kSwingTemplate;
      }
    }
    if (can.Econo || can.Powerful) {
      // "none" is missing on purpose: Home Assistant adds that preset itself and refuses a list
      // that names it. It still arrives as a command, and parsePlain takes it.
      Json presets = Json::array();
      if (can.Econo) presets.push_back("eco");
      if (can.Powerful) presets.push_back("boost");
      config["preset_modes"] = std::move(presets);
      config["preset_mode_command_topic"] = topics_.Command(unit_.id, CommandTopic::kPreset);
      config["preset_mode_state_topic"] = state;
      // Home Assistant's key for this one ends in value_template, unlike the state_template of
      // mode, fan and swing.
      config["preset_mode_value_template"] = kPresetTemplate;
    }
    add("climate", "climate", config);
  }

  // The texts of one sensor. The views are given string literals by sensors(); the template is an
  // owned string because readingTemplate builds it at run time.
  struct Sensor {
    std::string_view object;
    std::string_view name;
    std::string_view deviceClass;
    std::string_view unit;
    std::string_view stateClass;
    std::string valueTemplate;
  };

  void sensor(const Sensor& s) {
    Json config = base(s.object, std::string(s.name));
    config["state_topic"] = topics_.State(unit_.id);
    config["value_template"] = s.valueTemplate;
    config["device_class"] = s.deviceClass;
    config["unit_of_measurement"] = s.unit;
    config["state_class"] = s.stateClass;
    add("sensor", s.object, config);
  }

  // A reading of the state object: "None" (unknown) where it is null.
  static std::string readingTemplate(std::string_view member) {
    // fmt writes one brace for each doubled one, so four become the two that the template needs.
    // For compressor_hz the result is {{ value_json.compressor_hz if value_json.compressor_hz is
    // not none else None }}.
    return fmt::format("{{{{ value_json.{} if value_json.{} is not none else None }}}}", member,
                       member);
  }

  void sensors() {
    const daikin::Daikin& last = unit_.last;
    // Units blank the outside temperature while they are off: it is
    // declared whatever the last read gave.
    sensor({"outside_temperature", "Outside temperature", "temperature", "°C", "measurement",
            readingTemplate("outside_temperature")});
    if (last.SensorInfo && Reading(last.SensorInfo->Humidity)) {
      sensor({"inside_humidity", "Inside humidity", "humidity", "%", "measurement",
              readingTemplate("inside_humidity")});
    }
    // One of the two is enough, as kEnergyTemplate counts the missing one as 0.
    if (last.PowerInfo && (Reading(last.PowerInfo->DayCool) || Reading(last.PowerInfo->DayHeat))) {
      // With total_increasing, Home Assistant takes a fall in the value as the start of a new
      // count, which suits a figure that starts over each day.
      sensor({"energy_today", "Energy today", "energy", "kWh", "total_increasing",
              std::string(kEnergyTemplate)});
    }
    // Each of these two readings is declared on its own, when the last read gave it.
    MoreReadings more = MoreReadingsOf(last);
    if (more.compressorHz) {
      sensor({"compressor_frequency", "Compressor frequency", "frequency", "Hz", "measurement",
              readingTemplate("compressor_hz")});
    }
    if (more.powerDrawWatts) {
      sensor({"power", "Power", "power", "W", "measurement", readingTemplate("power_draw_w")});
    }
  }

  // A switch whose command is a whole JSON object for the set topic, so it arrives at parseObject
  // like any other command. The state comes back through valueTemplate, which has to yield "ON" or
  // "OFF".
  void onOffSwitch(std::string_view object, std::string name, const Json& on, const Json& off,
                   std::string valueTemplate) {
    Json config = base(object, std::move(name));
    config["command_topic"] = topics_.Command(unit_.id, CommandTopic::kSet);
    // The object is stored as text inside the config, and Home Assistant sends that text as it
    // stands: {"streamer":"on"}.
    config["payload_on"] = on.dump();
    config["payload_off"] = off.dump();
    config["state_topic"] = topics_.State(unit_.id);
    config["value_template"] = std::move(valueTemplate);
    // Without these two, Home Assistant would compare the state with payload_on and payload_off,
    // which are JSON texts the template does not yield.
    config["state_on"] = "ON";
    config["state_off"] = "OFF";
    add("switch", object, config);
  }

  void switches() {
    if (unit_.features.Streamer) {
      onOffSwitch("streamer", "Streamer", {{"streamer", "on"}}, {{"streamer", "off"}},
                  "{{ 'ON' if value_json.special_modes and value_json.special_modes.streamer "
                  "else 'OFF' }}");
    }
    // Ends the method, so anything that does not depend on zones belongs above this line.
    if (!unit_.last.Zones) return;
    const auto& zones = unit_.last.Zones->InUse;
    for (std::size_t i = 0; i < zones.size(); ++i) {
      // By place: a zone's name may hold what a template would take for its own.
      std::string name = text(zones[i].Name);
      // The object id counts from 1 and the template from 0: the first zone is zone_1 and reads
      // zones[0]. The command names the zone instead, as zonesOf expects:
      // {"zones":{"Kitchen":"on"}}.
      onOffSwitch(fmt::format("zone_{}", i + 1), "Zone " + name, {{"zones", {{name, "on"}}}},
                  {{"zones", {{name, "off"}}}},
                  fmt::format("{{{{ 'ON' if value_json.zones[{}].on else 'OFF' }}}}", i));
    }
  }

  // Moves the list out, so it has to be the last call on the object.
  std::vector<EntityConfig> take() { return std::move(configs_); }

 private:
  // Repeated in each entity's config: Home Assistant groups entities with the same identifiers
  // under one device. Without basic info, just the id, the MAC and the manufacturer are given.
  Json device() const {
    Json device = Json::object();
    device["identifiers"] = {unit_.id};
    device["connections"] = Json::array({{"mac", macText()}});
    device["manufacturer"] = "Daikin";
    const daikin::Daikin& last = unit_.last;
    if (last.BasicInfo) {
      device["name"] = text(last.BasicInfo->Name.value);
      std::string type = text(last.BasicInfo->Type.value);
      std::string kind(daikin::NameOf(last.Kind()));
      // An empty type leaves the kind alone as the model; otherwise the kind follows the type in
      // brackets.
      device["model"] = type.empty() ? kind : fmt::format("{} ({})", type, kind);
      device["sw_version"] = text(last.BasicInfo->Version.value);
      if (!last.BasicInfo->Revision.value.empty()) {
        device["hw_version"] = text(last.BasicInfo->Revision.value);
      }
    }
    return device;
  }

  // aa:bb:cc:dd:ee:ff, as Home Assistant writes a MAC connection.
  std::string macText() const {
    std::string mac;
    // Relies on the id being the MAC's digits without separators and takes them two at a time:
    // aabbccddeeff becomes aa:bb:cc:dd:ee:ff. The colon goes before each pair but the first, so
    // none trails.
    for (std::size_t i = 0; i < unit_.id.size(); i += 2) {
      if (!mac.empty()) mac += ':';
      mac += unit_.id.substr(i, 2);
    }
    return mac;
  }

  const DiscoveredUnit& unit_;
  const Topics& topics_;
  std::vector<EntityConfig> configs_;
};

}  // namespace

// The configs come back in the order of these calls, climate first.
std::vector<EntityConfig> DiscoveryConfigs(const DiscoveredUnit& unit, const Topics& topics) {
  Entities entities(unit, topics);
  entities.climate();
  entities.sensors();
  entities.switches();
  return entities.take();
}

}  // namespace serve::mqtt

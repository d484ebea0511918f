#include "cmd/brisko-sim/dsiot_endpoint.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "cmd/brisko-sim/control.hpp"

namespace sim {
namespace {

// Answers keep their keys in the order units send them.
using json = nlohmann::ordered_json;

constexpr std::string_view kMultiReq = "/dsiot/multireq";
constexpr std::string_view kAdapterInfo = "/dsiot/edge.adp_i";
constexpr std::string_view kAdapterSettings = "/dsiot/edge.adp_d";
constexpr std::string_view kDeviceInfo = "/dsiot/edge.dev_i";
constexpr std::string_view kIndoor = "/dsiot/edge/adr_0100.dgc_status";
constexpr std::string_view kOutdoor = "/dsiot/edge/adr_0200.dgc_status";
constexpr std::string_view kWeekPower = "/dsiot/edge/adr_0100.i_power.week_power";
constexpr std::string_view kModeSettings = "e_1002/e_3001/";

// Result codes as units send them.
constexpr int kRead = 2000;
constexpr int kWritten = 2004;
constexpr int kRefused = 4000;
constexpr int kNoSuchPath = 4041;

// A write nests three levels below its root; anything much deeper is no
// unit's request.
constexpr int kMaxWriteDepth = 8;

// Each mode keeps its own target temperature, fan rate and louvre.
struct ModeSettings {
  int mode;
  std::string_view code;
  std::string_view temperature;  // empty: the mode has none
  std::string_view fan;
  std::string_view vertical;
  std::string_view horizontal;
};
constexpr std::array<ModeSettings, 5> kModes = {{
    {kModeFan, "0000", "", "p_28", "p_24", "p_25"},
    {kModeHeat, "0100", "p_03", "p_0A", "p_07", "p_08"},
    {kModeCool, "0200", "p_02", "p_09", "p_05", "p_06"},
    {kModeAuto, "0300", "p_1D", "p_26", "p_20", "p_21"},
    {kModeDehumidify, "0500", "", "p_27", "p_22", "p_23"},
}};

const ModeSettings& settingsOf(int mode) {
  if (mode == kModeAuto1 || mode == kModeAuto7) mode = kModeAuto;
  for (const ModeSettings& m : kModes) {
    if (m.mode == mode) return m;
  }
  return kModes[2];
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kFans = {{
    {"A", "0A00"},
    {"B", "0B00"},
    {"3", "0300"},
    {"4", "0400"},
    {"5", "0500"},
    {"6", "0600"},
    {"7", "0700"},
}};

constexpr std::string_view kStill = "00";
constexpr std::string_view kSwing = "0F";

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Little-endian two's complement, as many bytes as asked for.
std::string hexBytes(int value, int bytes) {
  auto bits = static_cast<std::uint32_t>(value);
  std::string out;
  for (int i = 0; i < bytes; ++i) out += fmt::format("{:02X}", (bits >> (8 * i)) & 0xFF);
  return out;
}

int halvesOf(int tenths) { return static_cast<int>(std::lround(tenths / 5.0)); }

std::string fanCode(const std::string& fan) {
  for (auto [letter, code] : kFans) {
    if (letter == fan) return std::string(code);
  }
  return "0A00";
}

std::string louvre(bool swinging, int bytes) {
  return std::string(swinging ? kSwing : kStill) +
         std::string(2 * static_cast<size_t>(bytes - 1), '0');
}

json leaf(std::string_view name, json value) {
  return {{"pn", name}, {"pt", 3}, {"pv", std::move(value)}};
}

json branch(std::string_view name, json children) {
  return {{"pn", name}, {"pt", 1}, {"pch", std::move(children)}};
}

json indoorTree(const Unit& unit) {
  const ControlSettings& settings = unit.settings();
  json modes = json::array({leaf("p_01", settingsOf(settings.mode).code)});
  for (const ModeSettings& m : kModes) {
    const ModeMemory& memory = settings.memory[ControlSettings::MemorySlot(m.mode)];
    if (!m.temperature.empty()) {
      modes.push_back(leaf(m.temperature, hexBytes(halvesOf(memory.temp_tenths), 1)));
    }
    modes.push_back(leaf(m.fan, fanCode(memory.fan)));
    modes.push_back(leaf(m.vertical, louvre(memory.fan_dir & 1, 4)));
    modes.push_back(leaf(m.horizontal, louvre(memory.fan_dir & 2, 3)));
  }
  const Climate& climate = unit.climate();
  // Inside in whole degrees.
  int inside = static_cast<int>(std::lround(climate.InsideTenths() / 10.0));
  return branch(
      "dgc_status",
      json::array({branch(
          "e_1002",
          json::array({
              branch("e_A002", json::array({leaf("p_01", settings.power ? "01" : "00")})),
              branch("e_3001", std::move(modes)),
              branch("e_A00B", json::array({leaf("p_01", hexBytes(inside, 1)),
                                            leaf("p_02", hexBytes(climate.Humidity(), 1))})),
          }))}));
}

json outdoorTree(const Unit& unit) {
  // The outdoor unit reports nothing while the unit is off.
  bool off = unit.settings().power == 0;
  json outside = off && unit.placeholders()
                     ? json(nullptr)
                     : json(hexBytes(halvesOf(unit.climate().OutsideTenths()), 2));
  return branch(
      "dgc_status",
      json::array({branch("e_1003",
                          json::array({branch("e_A00D", json::array({leaf("p_01", outside)}))}))}));
}

int wattHours(const std::array<int, 24>& tenths) {
  int sum = 0;
  for (int t : tenths) sum += t;
  return sum * 100;
}

// A week of energy in Wh, oldest first: all of it, and cooling alone.
json weekTree(const Unit& unit) {
  const Climate& climate = unit.climate();
  const DayEnergy& today = climate.Today();
  const DayEnergy& yesterday = climate.Yesterday();
  json all = {0,
              0,
              0,
              0,
              0,
              wattHours(yesterday.heat) + wattHours(yesterday.cool),
              wattHours(today.heat) + wattHours(today.cool)};
  json cooling = {0, 0, 0, 0, 0, wattHours(yesterday.cool), wattHours(today.cool)};
  return branch("week_power", json::array({leaf("datas", all), leaf("datas2", cooling)}));
}

std::optional<json> treeAt(const Unit& unit, std::string_view path) {
  const Identity& id = unit.identity();
  if (path == kAdapterInfo) {
    return branch("adp_i", json::array({leaf("mac", id.mac), leaf("ver", id.firmware),
                                        leaf("rev", id.revision), leaf("api_ver", "2_2")}));
  }
  if (path == kAdapterSettings) return branch("adp_d", json::array({leaf("name", id.name)}));
  if (path == kDeviceInfo) return branch("dev_i", json::array({leaf("type", "RA")}));
  if (path == kIndoor) return indoorTree(unit);
  if (path == kOutdoor) return outdoorTree(unit);
  if (path == kWeekPower) return weekTree(unit);
  return std::nullopt;
}

// The leaves of a write, by their names below the root.
bool collect(const json& children, const std::string& prefix, int depth,
             std::vector<std::pair<std::string, std::string>>& out) {
  if (!children.is_array() || depth > kMaxWriteDepth) return false;
  for (const json& child : children) {
    if (!child.is_object() || !child.contains("pn") || !child["pn"].is_string()) return false;
    std::string name = prefix + child["pn"].get<std::string>();
    if (child.contains("pch")) {
      if (!collect(child["pch"], name + "/", depth + 1, out)) return false;
    } else if (child.contains("pv") && child["pv"].is_string()) {
      out.emplace_back(name, child["pv"].get<std::string>());
    } else {
      return false;
    }
  }
  return true;
}

std::optional<int> signedByte(std::string_view hex) {
  if (hex.size() != 2) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + 2, value, 16);
  if (ec != std::errc() || end != hex.data() + 2) return std::nullopt;
  return value >= 128 ? static_cast<int>(value) - 256 : static_cast<int>(value);
}

std::optional<bool> swinging(std::string_view value, int bytes) {
  std::string code = upper(value);
  if (code == louvre(true, bytes)) return true;
  if (code == louvre(false, bytes)) return false;
  return std::nullopt;
}

// One setting of a mode, checked as the unit checks it.
bool applyModeSetting(ControlSettings& settings, std::string_view name, std::string_view value) {
  for (const ModeSettings& m : kModes) {
    ModeMemory& memory = settings.memory[ControlSettings::MemorySlot(m.mode)];
    if (!m.temperature.empty() && name == m.temperature) {
      auto halves = signedByte(value);
      if (!halves || !AcceptsTarget(m.mode, *halves * 5)) return false;
      memory.temp_tenths = *halves * 5;
      return true;
    }
    if (name == m.fan) {
      for (auto [letter, code] : kFans) {
        // Dehumidifying, the unit sets the fan itself.
        if (code == upper(value) && (m.mode != kModeDehumidify || letter == "A")) {
          memory.fan = std::string(letter);
          return true;
        }
      }
      return false;
    }
    if (name == m.vertical || name == m.horizontal) {
      int bit = name == m.vertical ? 1 : 2;
      auto swings = swinging(value, name == m.vertical ? 4 : 3);
      if (!swings) return false;
      memory.fan_dir = *swings ? memory.fan_dir | bit : memory.fan_dir & ~bit;
      return true;
    }
  }
  return false;
}

bool applySetting(ControlSettings& settings, std::string_view name, std::string_view value) {
  if (name == "e_1002/e_A002/p_01") {
    if (value != "00" && value != "01") return false;
    settings.power = value == "01" ? 1 : 0;
    return true;
  }
  if (name == "e_1002/e_3001/p_01") {
    for (const ModeSettings& m : kModes) {
      if (m.code == upper(value)) {
        settings.mode = m.mode;
        return true;
      }
    }
    return false;
  }
  if (!name.starts_with(kModeSettings)) return false;
  return applyModeSetting(settings, name.substr(kModeSettings.size()), value);
}

// Every setting of a write is checked before any is applied.
int write(Unit& unit, std::string_view path, const json& request) {
  auto pc = request.find("pc");
  if (path != kIndoor || pc == request.end() || !pc->is_object() || !pc->contains("pch")) {
    return kRefused;
  }
  std::vector<std::pair<std::string, std::string>> settings;
  if (!collect((*pc)["pch"], "", 0, settings)) return kRefused;
  ControlSettings next = unit.settings();
  for (const auto& [name, value] : settings) {
    if (!applySetting(next, name, value)) return kRefused;
  }
  unit.settings() = next;
  return kWritten;
}

json answerTo(Unit& unit, const json& request) {
  auto to = request.find("to");
  auto op = request.find("op");
  std::string path = to != request.end() && to->is_string() ? to->get<std::string>() : "";
  path = path.substr(0, path.find('?'));
  json answer = {{"fr", path}};
  if (op == request.end() || !op->is_number_integer()) {
    answer["rsc"] = kRefused;
  } else if (*op == 2) {
    if (auto tree = treeAt(unit, path)) {
      answer["pc"] = std::move(*tree);
      answer["rsc"] = kRead;
    } else {
      answer["rsc"] = kNoSuchPath;
    }
  } else if (*op == 3) {
    answer["rsc"] = write(unit, path, request);
  } else {
    answer["rsc"] = kRefused;
  }
  return answer;
}

Answer multireq(Unit& unit, std::string_view body) {
  json request = json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("requests") ||
      !request["requests"].is_array()) {
    return Answer::Json(400, "");
  }
  json responses = json::array();
  for (const json& one : request["requests"]) {
    if (one.is_object()) responses.push_back(answerTo(unit, one));
  }
  json reply = {{"responses", std::move(responses)}};
  return Answer::Json(200, reply.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace

Answer HandleDsiot(Unit& unit, std::string_view method, std::string_view target,
                   std::string_view body) {
  std::string_view path = target.substr(0, target.find('?'));
  if (path != kMultiReq) return Answer::Json(404, "");
  if (method != "POST") return Answer::Json(405, "");
  try {
    return multireq(unit, body);
  } catch (const std::exception&) {
    return Answer::Json(500, "");
  }
}

Reply DsiotDiscoveryReply(const Unit& unit) {
  const Identity& id = unit.identity();
  Reply reply;
  reply.Add("ret", "OK")
      .Add("type", "GPF")
      .Add("cdev", "RA")
      .Add("protocol", "DGC")
      .Add("reg", "eu")
      .Add("ver", id.firmware)
      .Add("rev", id.revision)
      .Add("comm_err", "0")
      .Add("lpw_flag", "0")
      .Add("adp_kind", "4")
      .Add("mac", id.mac)
      .Add("ssid", "DaikinAP" + id.mac.substr(id.mac.size() > 5 ? id.mac.size() - 5 : 0))
      .Add("adp_mode", "ap_run")
      .Add("method", "polling")
      .Add("name", PercentEncodeAll(id.name))
      .Add("icon", "0")
      .Add("api_ver", "2_2");
  return reply;
}

std::string WithResultCodes(const std::string& text, const std::optional<std::string>& rsc,
                            bool remove) {
  json reply = json::parse(text, nullptr, false);
  if (reply.is_discarded() || !reply.contains("responses")) return text;
  for (json& answer : reply["responses"]) {
    if (remove) {
      answer.erase("rsc");
      continue;
    }
    if (!rsc) continue;
    long code = 0;
    auto [end, ec] = std::from_chars(rsc->data(), rsc->data() + rsc->size(), code);
    bool number = !rsc->empty() && ec == std::errc() && end == rsc->data() + rsc->size();
    answer["rsc"] = number ? json(code) : json(*rsc);
  }
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace sim

#include "cmd/brisko-sim/dsiot_endpoint.hpp"

#include <fmt/format.h>

#include <charconv>
#include <exception>
#include <utility>
#include <vector>

#include "cmd/brisko-sim/control.hpp"
#include "cmd/brisko-sim/dsiot_codes.hpp"
#include "cmd/brisko-sim/dsiot_trees.hpp"

namespace sim {
namespace {

using dsiot::Json;

constexpr std::string_view kMultiReq = "/dsiot/multireq";
constexpr std::string_view kModeSettings = "e_1002/e_3001/";

// Result codes as units send them.
constexpr int kRead = 2000;
constexpr int kWritten = 2004;
constexpr int kRefused = 4000;
constexpr int kNoSuchPath = 4041;

// A write nests three levels below its root, and clients ask for a few
// paths at once; anything much deeper or longer is no unit's request, and
// its answer would be all the larger.
constexpr int kMaxWriteDepth = 8;
constexpr size_t kMaxRequests = 32;

// The leaves of a write, by their names below the root.
bool collect(const Json& children, const std::string& prefix, int depth,
             std::vector<std::pair<std::string, std::string>>& out) {
  if (!children.is_array() || depth > kMaxWriteDepth) return false;
  for (const Json& child : children) {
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

// One setting of a mode, checked as the unit checks it.
bool applyModeSetting(ControlSettings& settings, const Model& model, std::string_view name,
                      std::string_view value) {
  for (const dsiot::ModeLeaves& m : dsiot::kModes) {
    ModeMemory& memory = settings.memory[ControlSettings::MemorySlot(m.mode)];
    if (!m.temperature.empty() && name == m.temperature) {
      auto halves = dsiot::SignedByte(value);
      if (!halves || !AcceptsTarget(m.mode, *halves * 5)) return false;
      memory.temp_tenths = *halves * 5;
      return true;
    }
    if (name == m.fan) {
      for (auto [letter, code] : dsiot::kFans) {
        // Dehumidifying, the unit sets the fan itself.
        if (code == dsiot::Upper(value) && (m.mode != kModeDehumidify || letter == "A")) {
          memory.fan = std::string(letter);
          return true;
        }
      }
      return false;
    }
    if (name == m.vertical || name == m.horizontal) {
      bool vertical = name == m.vertical;
      int bit = vertical ? 1 : 2;
      auto first = dsiot::LouvreByte(value);
      if (!first) return false;
      // The leaf of an axis the unit does not have is none of its own.
      if (!model.TakesLouvre(bit)) return true;
      bool swings = *first == dsiot::kSwingByte;
      memory.fan_dir = swings ? memory.fan_dir | bit : memory.fan_dir & ~bit;
      if (!swings) (vertical ? memory.vertical_position : memory.horizontal_position) = *first;
      return true;
    }
  }
  // No unit is known to refuse a leaf it does not have: it is left alone.
  return true;
}

// The set_special_mode kind of a special mode's leaf in the tree at `path`,
// where the unit has it, or nothing.
std::optional<std::string_view> specialModeKind(const Unit& unit, std::string_view path,
                                                std::string_view name) {
  if (unit.model().special_modes == 0) return std::nullopt;
  bool indoor = path == dsiot::kIndoor;
  std::string_view powerfulUnit = unit.model().powerful_indoor ? "e_1002" : "e_1003";
  if (indoor == unit.model().powerful_indoor &&
      name == fmt::format("{}/{}/{}", powerfulUnit, dsiot::kPowerfulBranch, dsiot::kPowerfulLeaf)) {
    return "1";
  }
  if (indoor && name == fmt::format("e_1002/{}/{}", dsiot::kEconoBranch, dsiot::kEconoLeaf)) {
    return "2";
  }
  return std::nullopt;
}

// A special mode's leaf, "00" or "01", by the rules of set_special_mode.
bool applySpecialMode(const Unit& unit, int power, std::string_view kind, std::string_view value,
                      FeatureState& state) {
  if (value != "00" && value != "01") return false;
  Query query = {{"spmode_kind", std::string(kind)}, {"set_spmode", value == "01" ? "1" : "0"}};
  return ApplySpecialMode(unit.model(), power, unit.Minute(), query, state);
}

// A setting of the indoor unit's tree.
bool applySetting(ControlSettings& settings, const Model& model, std::string_view name,
                  std::string_view value) {
  if (name == "e_1002/e_A002/p_01") {
    if (value != "00" && value != "01") return false;
    settings.power = value == "01" ? 1 : 0;
    return true;
  }
  if (name == "e_1002/e_3001/p_01") {
    for (const dsiot::ModeLeaves& m : dsiot::kModes) {
      if (m.code == dsiot::Upper(value)) {
        settings.mode = m.mode;
        return true;
      }
    }
    return false;
  }
  if (!name.starts_with(kModeSettings)) return true;
  return applyModeSetting(settings, model, name.substr(kModeSettings.size()), value);
}

using Leaves = std::vector<std::pair<std::string, std::string>>;

// Every setting of a write is checked before any is applied; the special
// modes after the power the same write sets. The indoor unit's tree holds
// the settings, the outdoor unit's nothing but (on most units) powerful.
int write(Unit& unit, std::string_view path, const Json& request, Leaves& settings) {
  if (path != dsiot::kIndoor && path != dsiot::kOutdoor) return kNoSuchPath;
  auto pc = request.find("pc");
  if (pc == request.end() || !pc->is_object() || !pc->contains("pch")) return kRefused;
  if (!collect((*pc)["pch"], "", 0, settings)) return kRefused;
  ControlSettings next = unit.settings();
  Leaves special;
  for (const auto& [name, value] : settings) {
    if (auto kind = specialModeKind(unit, path, name)) {
      special.emplace_back(*kind, value);
    } else if (path == dsiot::kIndoor && !applySetting(next, unit.model(), name, value)) {
      return kRefused;
    }
  }
  FeatureState state = unit.features();
  for (const auto& [kind, value] : special) {
    if (!applySpecialMode(unit, next.power, kind, value, state)) return kRefused;
  }
  unit.settings() = next;
  unit.features() = state;
  return kWritten;
}

// One line for the request log: the path, each leaf written and the result.
std::string writeNote(std::string_view path, const Leaves& leaves, int rsc) {
  std::string note = fmt::format("write {}", path);
  for (const auto& [name, value] : leaves) note += fmt::format(" {}={}", name, value);
  return note + fmt::format(" -> {}", rsc);
}

Json answerTo(Unit& unit, const Json& request, std::vector<std::string>& notes) {
  auto to = request.find("to");
  auto op = request.find("op");
  std::string target = to != request.end() && to->is_string() ? to->get<std::string>() : "";
  std::string path = target.substr(0, target.find('?'));
  Json answer = {{"fr", path}};
  if (op == request.end() || !op->is_number_integer()) {
    answer["rsc"] = kRefused;
  } else if (*op == 2) {
    if (auto tree = dsiot::TreeAt(unit, path, dsiot::FieldsOf(target))) {
      answer["pc"] = std::move(*tree);
      answer["rsc"] = kRead;
    } else {
      answer["rsc"] = kNoSuchPath;
    }
  } else if (*op == 3) {
    Leaves leaves;
    int rsc = write(unit, path, request, leaves);
    notes.push_back(writeNote(path, leaves, rsc));
    answer["rsc"] = rsc;
  } else {
    answer["rsc"] = kRefused;
  }
  return answer;
}

Answer multireq(Unit& unit, std::string_view body) {
  Json request = Json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("requests") ||
      !request["requests"].is_array() || request["requests"].size() > kMaxRequests) {
    return Answer::Json(400, "");
  }
  Json responses = Json::array();
  std::vector<std::string> notes;
  for (const Json& one : request["requests"]) {
    if (one.is_object()) responses.push_back(answerTo(unit, one, notes));
  }
  Json reply = {{"responses", std::move(responses)}};
  Answer answer = Answer::Json(200, reply.dump(-1, ' ', false, Json::error_handler_t::replace));
  answer.notes = std::move(notes);
  return answer;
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
  Json reply = Json::parse(text, nullptr, false);
  if (reply.is_discarded() || !reply.contains("responses")) return text;
  for (Json& answer : reply["responses"]) {
    if (remove) {
      answer.erase("rsc");
      continue;
    }
    if (!rsc) continue;
    long code = 0;
    auto [end, ec] = std::from_chars(rsc->data(), rsc->data() + rsc->size(), code);
    bool number = !rsc->empty() && ec == std::errc() && end == rsc->data() + rsc->size();
    answer["rsc"] = number ? Json(code) : Json(*rsc);
  }
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace sim

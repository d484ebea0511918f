#include "cmd/brisko-sim/dsiot_trees.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cmd/brisko-sim/dsiot_codes.hpp"
#include "cmd/brisko-sim/energy_record.hpp"
#include "cmd/brisko-sim/query.hpp"

namespace sim::dsiot {
namespace {

enum class Access { kWritable = 2, kReadOnly = 3 };

// What a leaf's value may be, as its "md" says: hex bytes with the step
// and bounds the unit keeps to, text, or a number.
struct Meta {
  char kind;
  int step = 0;
  std::optional<std::string> low;
  std::optional<std::string> high;
};

Meta hex(int step, std::optional<std::string> low, std::optional<std::string> high) {
  return {'b', step, std::move(low), std::move(high)};
}
const Meta kText{'s', 0, std::nullopt, std::nullopt};
const Meta kNumber{'i', 0, std::nullopt, std::nullopt};

// Steps as units give them: 1 for whole numbers, 0xF5 for half degrees, 0
// for codes and bit fields.
constexpr int kWholeStep = 1;
constexpr int kHalfDegreeStep = 245;
constexpr int kCodeStep = 0;

Json metaOf(const Meta& meta) {
  Json md = {{"pt", std::string(1, meta.kind)}};
  if (meta.kind != 'b') return md;
  auto bound = [](const std::optional<std::string>& b) { return b ? Json(*b) : Json(nullptr); };
  md["st"] = meta.step;
  md["mi"] = bound(meta.low);
  md["mx"] = bound(meta.high);
  return md;
}

Json leaf(std::string_view name, Json value, Access access, const Meta& meta) {
  return {{"pn", name},
          {"pt", static_cast<int>(access)},
          {"pv", std::move(value)},
          {"md", metaOf(meta)}};
}

Json branch(std::string_view name, Json children) {
  return {{"pn", name}, {"pt", 1}, {"pch", std::move(children)}};
}

// Leaves out of every node the fields a read did not ask for.
void shape(Json& node, Fields fields) {
  if (!fields.pt) node.erase("pt");
  if (!fields.pv) node.erase("pv");
  if (!fields.md) node.erase("md");
  if (auto children = node.find("pch"); children != node.end()) {
    for (Json& child : *children) shape(child, fields);
  }
}

Json targetLeaf(std::string_view name, int mode, int tenths) {
  TargetRange range = TargetRangeOf(mode);
  return leaf(name, HexBytes(HalvesOf(tenths), 1), Access::kWritable,
              hex(kHalfDegreeStep, HexBytes(HalvesOf(range.low_tenths), 1),
                  HexBytes(HalvesOf(range.high_tenths), 1)));
}

// The mode and each mode's own settings; the masks in "mx" are those real
// units send (modes 0, 1, 2, 3 and 5; the fan rates; the swing bits). The
// louvre leaves are those of the axes the model has.
Json modeLeaves(const ControlSettings& settings, const Model& model) {
  bool vertical = model.TakesLouvre(1);
  bool horizontal = model.TakesLouvre(2);
  Json leaves = Json::array();
  leaves.push_back(leaf("p_01", LeavesOf(settings.mode).code, Access::kWritable,
                        hex(kCodeStep, std::nullopt, "2F00")));
  for (const ModeLeaves& m : kModes) {
    const ModeMemory& memory = settings.memory[ControlSettings::MemorySlot(m.mode)];
    if (!m.temperature.empty())
      leaves.push_back(targetLeaf(m.temperature, m.mode, memory.temp_tenths));
    leaves.push_back(
        leaf(m.fan, FanCode(memory.fan), Access::kWritable, hex(kCodeStep, std::nullopt, "F80C")));
    if (vertical) {
      leaves.push_back(
          leaf(m.vertical, LouvreCode(memory.fan_dir & 1, memory.vertical_position, kVerticalBytes),
               Access::kWritable, hex(kCodeStep, std::nullopt, "01808000")));
    }
    if (horizontal) {
      leaves.push_back(
          leaf(m.horizontal,
               LouvreCode(memory.fan_dir & 2, memory.horizontal_position, kHorizontalBytes),
               Access::kWritable, hex(kCodeStep, std::nullopt, "018000")));
    }
  }
  return leaves;
}

Json specialModeLeaf(std::string_view name, bool on) {
  return leaf(name, on ? "01" : "00", Access::kWritable, hex(kWholeStep, "00", "01"));
}

Json powerfulBranch(bool on) {
  return branch(kPowerfulBranch, Json::array({specialModeLeaf(kPowerfulLeaf, on)}));
}

Json indoorTree(const Unit& unit) {
  const ControlSettings& settings = unit.settings();
  const Climate& climate = unit.climate();
  // Inside in whole degrees.
  int inside = static_cast<int>(std::lround(climate.InsideTenths() / 10.0));
  Json power =
      leaf("p_01", settings.power ? "01" : "00", Access::kWritable, hex(kWholeStep, "00", "01"));
  Json readings = Json::array(
      {leaf("p_01", HexBytes(inside, 1), Access::kReadOnly, hex(kWholeStep, "F7", "27")),
       leaf("p_02", HexBytes(climate.Humidity(), 1), Access::kReadOnly,
            hex(kWholeStep, "19", "55"))});
  Json units = Json::array({
      branch("e_A002", Json::array({power})),
      branch("e_3001", modeLeaves(settings, unit.model())),
      branch("e_A00B", std::move(readings)),
  });
  if (unit.model().special_modes != 0) {
    const FeatureState& on = unit.features();
    if (unit.model().powerful_indoor) units.push_back(powerfulBranch(on.powerful));
    units.push_back(branch(kEconoBranch, Json::array({specialModeLeaf(kEconoLeaf, on.econo)})));
  }
  return branch("dgc_status", Json::array({branch("e_1002", std::move(units))}));
}

Json outdoorTree(const Unit& unit) {
  // The outdoor unit reports nothing while the unit is off.
  bool off = unit.settings().power == 0;
  Json outside = off && unit.placeholders()
                     ? Json(nullptr)
                     : Json(HexBytes(HalvesOf(unit.climate().OutsideTenths()), 2));
  Json reading =
      leaf("p_01", std::move(outside), Access::kReadOnly, hex(kHalfDegreeStep, "EEFF", "4E00"));
  // The compressor: whether it runs, and its frequency in Hz.
  int hz = unit.climate().CompressorHz();
  Json compressor = Json::array(
      {leaf("p_01", hz > 0 ? "01" : "00", Access::kReadOnly, hex(kWholeStep, "00", "01")),
       leaf("p_04", HexBytes(hz, 2), Access::kReadOnly, hex(kWholeStep, "0000", "FFFF"))});
  Json units = Json::array(
      {branch("e_A00D", Json::array({reading})), branch("e_2006", std::move(compressor))});
  if (unit.model().special_modes != 0 && !unit.model().powerful_indoor) {
    units.push_back(powerfulBranch(unit.features().powerful));
  }
  return branch("dgc_status", Json::array({branch("e_1003", std::move(units))}));
}

// The week in Wh, oldest first: all of it, and cooling alone; today's
// minutes switched on as text, as pydaikin's captured answer has it.
Json weekTree(const Unit& unit) {
  Json all = Json::array();
  Json cooling = Json::array();
  for (int ago = 6; ago >= 0; --ago) {
    EnergyTotals day = EnergyOfDay(unit, ago);
    all.push_back(day.Total() * 100);
    cooling.push_back(day.cool * 100);
  }
  std::string runtime = std::to_string(unit.climate().RuntimeMinutesToday());
  return branch("week_power", Json::array({leaf("today_runtime", runtime, Access::kReadOnly, kText),
                                           leaf("datas", all, Access::kReadOnly, kNumber),
                                           leaf("datas2", cooling, Access::kReadOnly, kNumber)}));
}

// Whole kWh by month, January first: this year's up to now, and last year's.
Json yearTree(const Unit& unit) {
  auto months = [&](int years_ago, unsigned count) {
    std::chrono::year year = unit.clock().date.year() - std::chrono::years(years_ago);
    Json values = Json::array();
    for (unsigned m = 1; m <= count; ++m) {
      values.push_back((EnergyOfMonth(unit, year / std::chrono::month(m)).Total() + 5) / 10);
    }
    return values;
  };
  auto now = static_cast<unsigned>(unit.clock().date.month());
  return branch("year_power",
                Json::array({leaf("previous_year", months(1, 12), Access::kReadOnly, kNumber),
                             leaf("this_year", months(0, now), Access::kReadOnly, kNumber)}));
}

Json adapterInfo(const Identity& id) {
  return branch("adp_i", Json::array({leaf("mac", id.mac, Access::kReadOnly, kText),
                                      leaf("ver", id.firmware, Access::kReadOnly, kText),
                                      leaf("rev", id.revision, Access::kReadOnly, kText),
                                      leaf("api_ver", "2_2", Access::kReadOnly, kText)}));
}

std::optional<Json> treeOf(const Unit& unit, std::string_view path) {
  const Identity& id = unit.identity();
  if (path == kAdapterInfo) return adapterInfo(id);
  if (path == kAdapterSettings) {
    return branch("adp_d", Json::array({leaf("name", id.name, Access::kWritable, kText)}));
  }
  if (path == kDeviceInfo) {
    return branch("dev_i", Json::array({leaf("type", "RA", Access::kReadOnly, kText)}));
  }
  if (path == kIndoor) return indoorTree(unit);
  if (path == kOutdoor) return outdoorTree(unit);
  if (path == kWeekPower) return weekTree(unit);
  if (path == kYearPower) return yearTree(unit);
  return std::nullopt;
}

}  // namespace

Fields FieldsOf(std::string_view to) {
  size_t mark = to.find('?');
  if (mark == std::string_view::npos) return {};
  auto query = ParseQuery(to.substr(mark + 1));
  const std::string* filter = query ? FindValue(*query, "filter") : nullptr;
  if (filter == nullptr) return {};
  Fields fields{false, false, false};
  std::string_view rest = *filter;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    fields.pt = fields.pt || name == "pt";
    fields.pv = fields.pv || name == "pv";
    fields.md = fields.md || name == "md";
  }
  return fields;
}

std::optional<Json> TreeAt(const Unit& unit, std::string_view path, Fields fields) {
  std::optional<Json> tree = treeOf(unit, path);
  if (tree) shape(*tree, fields);
  return tree;
}

}  // namespace sim::dsiot

#include "cmd/brisko-sim/airbase_endpoint.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "cmd/brisko-sim/airbase_zones.hpp"
#include "cmd/brisko-sim/clock_endpoints.hpp"
#include "cmd/brisko-sim/control.hpp"
#include "cmd/brisko-sim/endpoints.hpp"
#include "cmd/brisko-sim/query.hpp"

namespace sim {
namespace {

constexpr size_t npos = std::string_view::npos;

// The adapter's modes and the classic ones the unit keeps: 0 fan, 1 heat,
// 2 cool, 3 auto, 7 dry.
constexpr std::array<std::pair<int, int>, 5> kModes = {{
    {0, kModeFan},
    {1, kModeHeat},
    {2, kModeCool},
    {3, kModeAuto},
    {7, kModeDehumidify},
}};
// The modes with a fan memory, and those with a louvre memory.
constexpr std::array<int, 4> kFanModes = {0, 1, 2, 3};
constexpr std::array<int, 5> kLouvreModes = {0, 1, 2, 3, 7};

int ownMode(int classic) {
  if (IsAutoMode(classic)) return 3;
  for (auto [own, kept] : kModes) {
    if (kept == classic) return own;
  }
  return 3;
}

int keptMode(int own) {
  for (auto [mode, kept] : kModes) {
    if (mode == own) return kept;
  }
  return kModeAuto;
}

std::optional<int> parseOwnMode(std::string_view text) {
  for (auto [own, kept] : kModes) {
    if (text == std::to_string(own)) return kept;
  }
  return std::nullopt;
}

const ModeMemory& memoryOf(const Unit& unit, int own) {
  return unit.settings().memory[ControlSettings::MemorySlot(keptMode(own))];
}

const AirBaseFan& fanOf(const Unit& unit, int own) {
  return unit.airbase().fans[ControlSettings::MemorySlot(keptMode(own))];
}

// A manual classic fan code as the adapter's rate: 3, 5, 7 are 1, 3, 5.
std::optional<int> rateOf(std::string_view fan) {
  if (fan == "3") return 1;
  if (fan == "5") return 3;
  if (fan == "7") return 5;
  return std::nullopt;
}

// The rate a mode reports: the one kept while its fan sets itself.
int reportedRate(const Unit& unit, int own) {
  std::optional<int> manual = rateOf(memoryOf(unit, own).fan);
  return manual ? *manual : fanOf(unit, own).rate;
}

// A target as the adapter writes it: whole degrees without a decimal.
std::string targetText(int tenths) {
  return tenths % 10 == 0 ? std::to_string(tenths / 10) : FormatTenths(tenths);
}

std::string flag(bool on) { return on ? "1" : "0"; }

// The reply of a unit that heats: pow, mode, its own fan codes and every
// mode's memory (dt for the modes with a target, dfr, airside and auto for
// those with a fan, dfd), no target humidity.
Reply controlInfo(const Unit& unit) {
  const ControlSettings& settings = unit.settings();
  const int mode = ownMode(settings.mode);
  Reply reply;
  reply.Add("ret", "OK")
      .Add("pow", std::to_string(settings.power))
      .Add("mode", std::to_string(mode));
  // In auto the unit says which way it works.
  if (mode == 3) {
    bool heating = unit.climate().InsideTenths() < settings.Current().temp_tenths;
    reply.Add("operate", heating ? "1" : "2");
  }
  bool target = HasTargetTemperature(settings.mode);
  reply.Add("stemp", target ? targetText(settings.Current().temp_tenths) : "--");
  for (int own : {1, 2, 3})
    reply.Add(fmt::format("dt{}", own), targetText(memoryOf(unit, own).temp_tenths));
  reply.Add("f_rate", std::to_string(reportedRate(unit, mode)));
  for (int own : kFanModes)
    reply.Add(fmt::format("dfr{}", own), std::to_string(reportedRate(unit, own)));
  reply.Add("f_airside", flag(fanOf(unit, mode).airside));
  for (int own : kFanModes)
    reply.Add(fmt::format("airside{}", own), flag(fanOf(unit, own).airside));
  reply.Add("f_auto", flag(settings.Current().fan == "A"));
  for (int own : kFanModes)
    reply.Add(fmt::format("auto{}", own), flag(memoryOf(unit, own).fan == "A"));
  reply.Add("f_dir", std::to_string(settings.Current().fan_dir));
  for (int own : kLouvreModes) {
    reply.Add(fmt::format("dfd{}", own), std::to_string(memoryOf(unit, own).fan_dir));
  }
  reply.Add("filter_sign_info", "0").Add("cent", "0").Add("en_cent", "0").Add("remo", "2");
  return reply;
}

// A flag of the query, "0" or "1"; kept when left out.
std::optional<bool> flagOf(const Query& query, std::string_view key, bool kept) {
  const std::string* text = FindValue(query, key);
  if (text == nullptr) return kept;
  if (*text == "0" || *text == "1") return *text == "1";
  return std::nullopt;
}

// The query as the peers send it: f_airside, f_auto, f_dir, f_rate (one
// character), lpw, mode, pow, shum, stemp. pow, mode, f_rate and stemp must
// be there and are checked as a classic unit checks them; the flags and
// f_dir are kept when left out; shum is taken and ignored, as these units
// have no target humidity.
Reply setControlInfo(Unit& unit, const Request& request) {
  Reply refused = Reply().Add("ret", "PARAM NG");
  auto query = WriteParameters(unit, request);
  if (!query) return refused;
  const std::string* power = FindValue(*query, "pow");
  const std::string* mode_text = FindValue(*query, "mode");
  const std::string* rate_text = FindValue(*query, "f_rate");
  const std::string* target = FindValue(*query, "stemp");
  if (!power || !mode_text || !rate_text || !target) return refused;
  std::optional<int> mode = parseOwnMode(*mode_text);
  if (!mode || rate_text->size() != 1 || std::string_view("0135").find(*rate_text) == npos) {
    return refused;
  }
  const size_t slot = ControlSettings::MemorySlot(*mode);
  AirBaseFan fan = unit.airbase().fans[slot];
  auto automatic = flagOf(*query, "f_auto", unit.settings().memory[slot].fan == "A");
  auto airside = flagOf(*query, "f_airside", fan.airside);
  if (!automatic || !airside) return refused;
  int rate = (*rate_text)[0] - '0';
  // Rate 0 is the automatic fan too; a rate given with it is kept for when
  // the fan is set by hand again.
  if (rate != 0) fan.rate = rate;
  fan.airside = *airside;
  std::string classic_fan = *automatic || rate == 0 ? "A" : std::to_string(rate + 2);

  Query classic = {{"pow", *power},
                   {"mode", std::to_string(*mode)},
                   {"stemp", *target},
                   {"f_rate", classic_fan}};
  if (const std::string* dir = FindValue(*query, "f_dir")) classic.emplace_back("f_dir", *dir);
  if (!ApplyControl(unit.settings(), classic, Missing::kKeep)) return refused;
  unit.airbase().fans[slot] = fan;
  return Reply().Add("ret", "OK");
}

// The classic readings without a humidity sensor, and without the power
// drawn now, which its model reply says it does not measure.
Reply sensorInfo(const Unit& unit) {
  Reply reply = SensorInfoReply(unit);
  reply.Remove("hhum");
  reply.Remove("mompow");
  return reply;
}

// What the adapter can do: three fan rates and the automatic fan, a dry
// mode, no linear zone control, and as many zones in use as it was given.
Reply modelInfo(const Unit& unit) {
  Reply reply;
  reply.Add("ret", "OK")
      .Add("model", "NOTSUPPORT")
      .Add("type", "N")
      .Add("pv", "2")
      .Add("cpv", "2")
      .Add("cpv_minor", "00")
      .Add("mid", "NA")
      .Add("s_fdir", "1")
      .Add("en_scdltmr", "1")
      .Add("en_zone", std::to_string(unit.airbase().zones.size()))
      .Add("en_linear_zone", "0")
      .Add("en_filter_sign", "1")
      .Add("acled", "0")
      .Add("land", "0")
      .Add("elec", "0")
      .Add("temp", "1")
      .Add("m_dtct", "0")
      .Add("ac_dst", "--")
      .Add("dmnd", "0")
      .Add("en_temp_setting", "1")
      .Add("en_frate", "1")
      .Add("en_fdir", "0")
      .Add("en_rtemp_a", "0")
      .Add("en_spmode", "0")
      .Add("en_ipw_sep", "0")
      .Add("en_mompow", "0")
      .Add("en_patrol", "0")
      .Add("en_airside", "0")
      .Add("en_quick_timer", "1")
      .Add("en_auto", "1")
      .Add("en_dry", "1")
      .Add("en_common_zone", "0")
      .Add("frate_steps", "3")
      .Add("en_frate_auto", "1");
  return reply;
}

Reply basicInfo(Unit& unit, const Request&) { return BasicInfoReply(unit); }
Reply clock(Unit& unit, const Request&) { return DateTimeReply(unit); }
Reply readControl(Unit& unit, const Request&) { return controlInfo(unit); }
Reply readSensors(Unit& unit, const Request&) { return sensorInfo(unit); }
Reply readModel(Unit& unit, const Request&) { return modelInfo(unit); }
Reply readZones(Unit& unit, const Request&) { return ZoneSettingReply(unit); }

Reply writeZones(Unit& unit, const Request& request) {
  auto query = WriteParameters(unit, request);
  if (!query) return Reply().Add("ret", "PARAM NG");
  return SetZoneSetting(unit, *query);
}

}  // namespace

Answer HandleAirBase(Unit& unit, std::string_view method, std::string_view target,
                     std::string_view body) {
  size_t mark = target.find('?');
  std::string_view path = target.substr(0, mark);
  std::string_view query = mark == npos ? std::string_view{} : target.substr(mark + 1);

  using Endpoint = Reply (*)(Unit&, const Request&);
  struct Route {
    std::string_view path;
    Endpoint answer;
  };
  static constexpr Route kRoutes[] = {
      {"/skyfi/common/basic_info", basicInfo},
      {"/skyfi/common/get_datetime", clock},
      {"/skyfi/common/notify_date_time", NotifyDateTimeReply},
      {"/skyfi/aircon/get_control_info", readControl},
      {"/skyfi/aircon/set_control_info", setControlInfo},
      {"/skyfi/aircon/get_sensor_info", readSensors},
      {"/skyfi/aircon/get_model_info", readModel},
      {"/skyfi/aircon/get_zone_setting", readZones},
      {"/skyfi/aircon/set_zone_setting", writeZones},
  };
  for (const Route& route : kRoutes) {
    if (route.path == path) return {200, route.answer(unit, {method, query, body})};
  }
  // No unit reply: the cue for a client that asked the classic paths.
  return {404, Reply()};
}

brisko::Error CheckAirBaseSettings(const ControlSettings& settings) {
  for (const ModeMemory& memory : settings.memory) {
    if (memory.fan != "A" && !rateOf(memory.fan)) {
      return brisko::Error::New(
          fmt::format("an AirBase unit has no fan rate {}: its fan is A, 3, 5 or 7", memory.fan));
    }
  }
  return {};
}

}  // namespace sim

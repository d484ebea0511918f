#include "cmd/brisko-sim/endpoints.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

#include "cmd/brisko-sim/classic_energy.hpp"
#include "cmd/brisko-sim/clock_endpoints.hpp"
#include "cmd/brisko-sim/query.hpp"

namespace sim {
namespace {

std::string targetTemperatureText(const Unit& unit) {
  int mode = unit.settings().mode;
  if (unit.placeholders() && mode == kModeFan) return "--";
  if (unit.placeholders() && mode == kModeDehumidify) return "M";
  return FormatTenths(unit.settings().Current().temp_tenths);
}

std::string targetHumidityText(const Unit& unit) {
  if (unit.placeholders() && unit.settings().mode == kModeFan) return "--";
  return std::to_string(unit.settings().Current().humidity);
}

// f_dir and the memories dfd<mode>, as most units send them.
void addLouvre(const ControlSettings& settings, Reply& reply) {
  const ModeMemory& now = settings.Current();
  reply.Add("f_dir", std::to_string(now.fan_dir))
      .Add("b_f_rate", now.fan)
      .Add("b_f_dir", std::to_string(now.fan_dir));
  for (size_t slot = 1; slot <= 7; ++slot)
    reply.Add(fmt::format("dfr{}", slot), settings.memory[slot].fan);
  reply.Add("dfrh", "5");
  for (size_t slot = 1; slot <= 7; ++slot) {
    reply.Add(fmt::format("dfd{}", slot), std::to_string(settings.memory[slot].fan_dir));
  }
  reply.Add("dfdh", "0");
}

std::string splitHalf(int fan_dir, int bit) { return (fan_dir & bit) != 0 ? "S" : "0"; }

// f_dir_ud and f_dir_lr and the memories ndfd<mode>, up-down then
// left-right, as Alira X units send them (pydaikin's captures).
void addSplitLouvre(const ControlSettings& settings, Reply& reply) {
  const ModeMemory& now = settings.Current();
  for (size_t slot : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{6}}) {
    reply.Add(fmt::format("dfr{}", slot), settings.memory[slot].fan);
  }
  reply.Add("dfrh", "0")
      .Add("f_dir_ud", splitHalf(now.fan_dir, 1))
      .Add("f_dir_lr", splitHalf(now.fan_dir, 2));
  for (size_t slot : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{6}}) {
    int fan_dir = settings.memory[slot].fan_dir;
    reply.Add(fmt::format("ndfd{}", slot), splitHalf(fan_dir, 1) + splitHalf(fan_dir, 2));
  }
  reply.Add("ndfdh", "00");
}

// The query as ApplyControl takes it: a split louvre's halves made one
// f_dir. A louvre beyond the model's axes is taken, as adapters take it
// (Home Assistant core issue #179223), and so is an f_dir on a split unit,
// which no unit is known to refuse.
std::optional<Query> louvreOf(const Unit& unit, const Query& query) {
  if (!unit.model().split_louvre || FindValue(query, "f_dir") != nullptr) return query;
  int code = unit.settings().Current().fan_dir;
  Query combined;
  for (const auto& [key, value] : query) {
    int bit = key == "f_dir_ud" ? 1 : key == "f_dir_lr" ? 2 : 0;
    if (bit == 0) {
      combined.emplace_back(key, value);
      continue;
    }
    if (value != "S" && value != "0") return std::nullopt;
    code = value == "S" ? code | bit : code & ~bit;
  }
  combined.emplace_back("f_dir", std::to_string(code));
  return combined;
}

Reply controlInfo(const Unit& unit) {
  const ControlSettings& settings = unit.settings();
  const ModeMemory& now = settings.Current();
  std::string mode = std::to_string(settings.mode);
  std::string stemp = targetTemperatureText(unit);
  std::string shum = targetHumidityText(unit);
  Reply reply;
  reply.Add("ret", "OK")
      .Add("pow", std::to_string(settings.power))
      .Add("mode", mode)
      .Add("adv", unit.features().Adv())
      .Add("stemp", stemp)
      .Add("shum", shum);
  for (int slot : {1, 2, 3, 4, 5, 7}) {
    bool placeholder = unit.placeholders() && slot == kModeDehumidify;
    reply.Add(
        fmt::format("dt{}", slot),
        placeholder ? "M" : FormatTenths(settings.memory[static_cast<size_t>(slot)].temp_tenths));
  }
  for (int slot : {1, 2, 3, 4, 5, 7}) {
    bool placeholder = unit.placeholders() && IsAutoMode(slot);
    reply.Add(
        fmt::format("dh{}", slot),
        placeholder ? "AUTO" : std::to_string(settings.memory[static_cast<size_t>(slot)].humidity));
  }
  reply.Add("dhh", "50")
      .Add("b_mode", mode)
      .Add("b_stemp", stemp)
      .Add("b_shum", shum)
      .Add("alert", "255")
      .Add("f_rate", now.fan);
  if (unit.model().split_louvre) {
    addSplitLouvre(settings, reply);
  } else {
    addLouvre(settings, reply);
  }
  reply.Add("dmnd_run", unit.features().demand ? "1" : "0")
      .Add("en_demand", unit.features().demand ? "1" : "0");
  return reply;
}

const Reply kRefused = Reply().Add("ret", "PARAM NG");

Reply setControlInfo(Unit& unit, const Request& request) {
  auto query = WriteParameters(unit, request);
  if (query) query = louvreOf(unit, *query);
  if (!query || !ApplyControl(unit.settings(), *query, Missing::kRefuse)) return kRefused;
  Reply reply;
  reply.Add("ret", "OK").Add("adv", unit.features().Adv());
  return reply;
}

// The unit answers with the special modes now on, as pydaikin reads them.
Reply setSpecialMode(Unit& unit, const Request& request) {
  auto query = WriteParameters(unit, request);
  if (!query || !ApplySpecialMode(unit.model(), unit.settings().power, unit.Minute(), *query,
                                  unit.features())) {
    return kRefused;
  }
  Reply reply;
  reply.Add("ret", "OK").Add("adv", unit.features().Adv());
  return reply;
}

Reply setDemandControl(Unit& unit, const Request& request) {
  auto query = WriteParameters(unit, request);
  if (!query || !ApplyDemandControl(unit.model(), *query, unit.features())) return kRefused;
  return Reply().Add("ret", "OK");
}

// Away mode, as pydaikin's captured reply has it.
Reply holiday(const Unit& unit) {
  return Reply().Add("ret", "OK").Add("en_hol", unit.features().holiday ? "1" : "0");
}

// en_hol 1 away, 0 back, as pydaikin sends it; another value is no code
// of the unit's.
Reply setHoliday(Unit& unit, const Request& request) {
  auto query = WriteParameters(unit, request);
  const std::string* away = query ? FindValue(*query, "en_hol") : nullptr;
  if (away == nullptr || (*away != "0" && *away != "1")) return kRefused;
  unit.features().holiday = *away == "1";
  return Reply().Add("ret", "OK");
}

// What the unit says of its model and features; clients read it once, at
// start, and some refuse a unit that does not answer it.
Reply modelInfo(const Unit& unit) {
  const Model& model = unit.model();
  Reply reply;
  reply.Add("ret", "OK")
      .Add("model", "0D76")
      .Add("type", "N")
      .Add("pv", "3.20")
      .Add("cpv", "3")
      .Add("cpv_minor", "20")
      .Add("mid", "NA")
      .Add("humd", "0")
      .Add("s_humd", "0")
      .Add("acled", "0")
      .Add("land", "0")
      .Add("elec", "1")
      .Add("temp", "1")
      .Add("temp_rng", "0")
      .Add("m_dtct", "1")
      .Add("ac_dst", "--")
      .Add("disp_dry", "0")
      .Add("dmnd", model.demand_control ? "1" : "0")
      .Add("en_scdltmr", "1")
      .Add("en_frate", "1")
      .Add("en_fdir", model.louvre ? "1" : "0")
      .Add("s_fdir", std::to_string(model.swing_axes))
      .Add("en_rtemp_a", "0")
      .Add("en_spmode", std::to_string(model.special_modes))
      .Add("en_ipw_sep", "1")
      .Add("en_mompow", "1");
  return reply;
}

// Demand control, a cap on the power drawn; the model reply's dmnd says
// whether the unit has it.
Reply demandControl(const Unit& unit) {
  const FeatureState& state = unit.features();
  Reply reply;
  reply.Add("ret", "OK")
      .Add("type", "1")
      .Add("en_demand", state.demand ? "1" : "0")
      .Add("mode", std::to_string(state.demand_mode))
      .Add("max_pow", std::to_string(state.max_pow))
      .Add("scdl_per_day", "0");
  for (const char* day : {"moc", "tuc", "wec", "thc", "frc", "sac", "suc"}) reply.Add(day, "0");
  return reply;
}

// How the unit reaches its cloud service; "home only" as in the identity.
Reply remoteMethod(const Unit&) {
  Reply reply;
  reply.Add("ret", "OK")
      .Add("method", "home only")
      .Add("notice_ip_int", "3600")
      .Add("notice_sync_int", "60");
  return reply;
}

// An endpoint that only reads the unit, whatever the method and query.
template <Reply (*read)(const Unit&)>
Reply reading(Unit& unit, const Request&) {
  return read(unit);
}

}  // namespace

Reply SensorInfoReply(const Unit& unit) {
  const Climate& climate = unit.climate();
  bool off = unit.settings().power == 0;
  Reply reply;
  reply.Add("ret", "OK")
      .Add("htemp", FormatTenths(climate.InsideTenths()))
      .Add("hhum", std::to_string(climate.Humidity()))
      .Add("otemp", off && unit.placeholders() ? "-" : FormatTenths(climate.OutsideTenths()))
      .Add("err", "0")
      .Add("cmpfreq", std::to_string(climate.CompressorHz()))
      .Add("mompow", std::to_string(climate.PowerTenthsOfKw(unit.settings())));
  return reply;
}

std::optional<Query> WriteParameters(const Unit& unit, const Request& request) {
  if (request.method == "GET") return ParseQuery(request.query);
  if (request.method != "POST" || unit.model().get_only) return std::nullopt;
  return ParseQuery(request.body.empty() ? request.query : request.body);
}

int WifiSignalDbm(const Unit& unit) { return -35 - static_cast<int>(unit.seed() % 31); }

Reply BasicInfoReply(const Unit& unit) {
  const Identity& id = unit.identity();
  Reply reply;
  reply.Add("ret", "OK")
      .Add("type", "aircon")
      .Add("reg", "eu")
      .Add("dst", "1")
      .Add("ver", id.firmware)
      .Add("rev", id.revision)
      .Add("pow", std::to_string(unit.settings().power))
      .Add("err", "0")
      .Add("location", "0")
      .Add("name", PercentEncodeAll(id.name))
      .Add("icon", "0")
      .Add("method", "home only")
      .Add("port", "30050")
      .Add("id", "")
      .Add("pw", "")
      .Add("lpw_flag", "0")
      .Add("adp_kind", "3")
      .Add("pv", "3.20")
      .Add("cpv", "3")
      .Add("cpv_minor", "20")
      .Add("led", "1")
      .Add("en_setzone", "1")
      .Add("mac", id.mac)
      .Add("adp_mode", "run")
      .Add("en_hol", unit.features().holiday ? "1" : "0")
      .Add("ssid1", "Daikin")
      .Add("radio1", std::to_string(WifiSignalDbm(unit)))
      .Add("grp_name", "")
      .Add("en_grp", "0");
  return reply;
}

Answer HandleClassic(Unit& unit, std::string_view method, std::string_view target,
                     std::string_view body) {
  size_t mark = target.find('?');
  std::string_view path = target.substr(0, mark);
  std::string_view query =
      mark == std::string_view::npos ? std::string_view{} : target.substr(mark + 1);

  using Endpoint = Reply (*)(Unit&, const Request&);
  struct Route {
    std::string_view path;
    Endpoint answer;
  };
  // The paths of the classic local interface. pydaikin reads the remote
  // method under /common, daikin-controller under /aircon: both are served.
  static constexpr Route kRoutes[] = {
      {"/common/basic_info", reading<BasicInfoReply>},
      {"/common/get_datetime", reading<DateTimeReply>},
      {"/common/notify_date_time", NotifyDateTimeReply},
      {"/common/get_holiday", reading<holiday>},
      {"/common/set_holiday", setHoliday},
      {"/common/get_remote_method", reading<remoteMethod>},
      {"/aircon/get_remote_method", reading<remoteMethod>},
      {"/aircon/get_control_info", reading<controlInfo>},
      {"/aircon/set_control_info", setControlInfo},
      {"/aircon/get_sensor_info", reading<SensorInfoReply>},
      {"/aircon/get_model_info", reading<modelInfo>},
      {"/aircon/get_demand_control", reading<demandControl>},
      {"/aircon/set_demand_control", setDemandControl},
      {"/aircon/set_special_mode", setSpecialMode},
      {"/aircon/get_day_power_ex", reading<DayPowerReply>},
      {"/aircon/get_week_power", reading<WeekPowerReply>},
      {"/aircon/get_week_power_ex", reading<WeekPowerExReply>},
      {"/aircon/get_year_power", reading<YearPowerReply>},
      {"/aircon/get_year_power_ex", reading<YearPowerExReply>},
  };
  for (const Route& route : kRoutes) {
    if (route.path == path) return {200, route.answer(unit, {method, query, body})};
  }
  return {404, Reply().Add("ret", "NG")};
}

}  // namespace sim

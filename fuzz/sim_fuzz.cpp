// The simulator's request handling: each input line is one request (or a
// --fault text, time passing, a date for the clock, or the clock made one
// that was never set), carried out on one
// simulated unit of each interface. The query reader must read back what it
// is given re-encoded; a JSON unit answers every body with JSON of bounded
// size or refuses it; and whatever the requests did, the classic unit's
// replies must still be read by brisko's own reply reader and records, the
// JSON unit's every tree read, and the AirBase unit's replies read by its
// records, its zones written back.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "api/airbase/control.hpp"
#include "api/airbase/model_info.hpp"
#include "api/airbase/zones.hpp"
#include "api/classic/model_features.hpp"
#include "api/key_value/reply.hpp"
#include "api/records/basic_info.hpp"
#include "api/records/clock_info.hpp"
#include "api/records/control_info.hpp"
#include "api/records/power_info.hpp"
#include "api/records/sensor_info.hpp"
#include "cmd/brisko-sim/endpoints.hpp"
#include "cmd/brisko-sim/faults.hpp"
#include "cmd/brisko-sim/features.hpp"
#include "cmd/brisko-sim/kinds.hpp"
#include "cmd/brisko-sim/query.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

void checkQuery(std::string_view text) {
  std::optional<sim::Query> query = sim::ParseQuery(text);
  if (!query) return;
  std::string again;
  for (const auto& [key, value] : *query) {
    if (!again.empty()) again += '&';
    again += sim::PercentEncodeAll(key) + "=" + sim::PercentEncodeAll(value);
  }
  std::optional<sim::Query> back = sim::ParseQuery(again);
  FUZZ_CHECK(back && *back == *query);
}

// A classic reply, read by brisko's reply reader: one line of pairs with
// ret=OK.
daikin::ReplyMap readPairs(sim::Unit& unit, std::string_view path) {
  sim::Answer answer = sim::Handle(unit, "GET", path);
  FUZZ_CHECK(answer.status == 200);
  const std::string body = answer.reply.Text();
  daikin::ReplyMap reply;
  FUZZ_CHECK(!daikin::detail::parseResponse(body, reply));
  return reply;
}

template <class Record>
void checkReadable(sim::Unit& unit, std::string_view path) {
  Record record;
  daikin::Error err = record.populate(readPairs(unit, path));
  if (err) std::fprintf(stderr, "%s: %s\n", std::string(path).c_str(), err.Message().c_str());
  FUZZ_CHECK(!err);
}

// The most a JSON answer holds besides what the request itself names (its
// paths, echoed in "fr"): the largest tree, with every field, for each of
// the requests a body may carry.
constexpr std::size_t kMostAnswerBytes = 32 * 8192;

void checkJson(sim::Unit& unit, std::string_view body) {
  sim::Answer answer = sim::Handle(unit, "POST", "/dsiot/multireq", body);
  FUZZ_CHECK(answer.body);
  if (answer.status != 200) {
    FUZZ_CHECK(answer.status == 400 && answer.body->empty());
    return;
  }
  FUZZ_CHECK(answer.content_type == "application/json");
  FUZZ_CHECK(answer.body->size() <= body.size() + kMostAnswerBytes);
  FUZZ_CHECK(!nlohmann::json::parse(*answer.body, nullptr, false).is_discarded());
}

void checkTrees(sim::Unit& unit) {
  const char* paths[] = {
      "/dsiot/edge.adp_i",
      "/dsiot/edge.adp_d",
      "/dsiot/edge.dev_i",
      "/dsiot/edge/adr_0100.dgc_status?filter=pv,pt,md",
      "/dsiot/edge/adr_0200.dgc_status?filter=pv,pt,md",
      "/dsiot/edge/adr_0100.i_power.week_power?filter=pv,pt,md",
      "/dsiot/edge/adr_0100.i_power.year_power",
  };
  nlohmann::json requests = nlohmann::json::array();
  for (const char* path : paths) requests.push_back({{"op", 2}, {"to", path}});
  sim::Answer answer =
      sim::Handle(unit, "POST", "/dsiot/multireq", nlohmann::json{{"requests", requests}}.dump());
  FUZZ_CHECK(answer.status == 200 && answer.body);
  nlohmann::json reply = nlohmann::json::parse(*answer.body, nullptr, false);
  FUZZ_CHECK(reply.is_object() && reply["responses"].size() == std::size(paths));
  for (const nlohmann::json& one : reply["responses"]) FUZZ_CHECK(one["rsc"] == 2000);
}

// What brisko reads of an AirBase unit, each reply read as brisko reads it.
void checkAirBase(sim::Unit& unit) {
  daikin::airbase::Control control;
  FUZZ_CHECK(!control.populate(readPairs(unit, "/skyfi/aircon/get_control_info")));
  daikin::ControlInfo shown;
  FUZZ_CHECK(!shown.populate(control.classicReply()));
  daikin::airbase::ModelInfo model;
  FUZZ_CHECK(!model.populate(readPairs(unit, "/skyfi/aircon/get_model_info")));
  daikin::airbase::ZoneLists lists;
  daikin::Zones zones;
  FUZZ_CHECK(
      !lists.populate(readPairs(unit, "/skyfi/aircon/get_zone_setting"), model.ZoneCount, zones));
  std::string query;
  FUZZ_CHECK(!lists.urlValues(zones, query));
  FUZZ_CHECK(sim::Handle(unit, "GET", "/skyfi/aircon/set_zone_setting?" + query).reply.Text() ==
             "ret=OK");
  checkReadable<daikin::BasicInfo>(unit, "/skyfi/common/basic_info");
}

// Any day within two centuries of 1970, as the host's clock could give it.
sim::LocalTime clockOf(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  sim::LocalTime time;
  time.date = std::chrono::sys_days(std::chrono::days(static_cast<int>(hash % 146000) - 73000));
  time.hour = static_cast<int>(hash % 24);
  time.minute = static_cast<int>(hash % 60);
  time.second = static_cast<int>(hash % 59);
  return time;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  sim::Identity identity;
  identity.mac = "0A1B2C3D4E5F";
  sim::Unit unit(identity, sim::ControlSettings{}, 7, 600, size % 2 == 0);
  identity.protocol = sim::Protocol::kDsiot;
  sim::Unit json_unit(identity, sim::ControlSettings{}, 7, 600, size % 2 == 0);
  identity.protocol = sim::Protocol::kAirBase;
  sim::Unit airbase_unit(identity, sim::ControlSettings{}, 7, 600, size % 2 == 0);
  airbase_unit.airbase().zones = {"Living", "Bed 2", "Küche"};
  sim::Faults faults;
  sim::Model model;
  std::int64_t minutes = 0;
  // The JSON unit's trees are read at the end only where a line reached
  // it: they are the slowest check.
  bool json_reached = false;

  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    std::string_view rest = line.substr(1);
    // T: time passes, C: the clock, U: a clock never set, F: a --fault
    // text, P: a POST (its target, a space, its body), J: a JSON unit's
    // request body, M: a --caps text ("split" turns the louvre over to its
    // other form, "get-only" the writes by POST, "indoor" a JSON unit's
    // powerful leaf), A: an AirBase unit's GET, else a GET.
    switch (line[0]) {
      case 'U':
        unit.SetClockState(sim::ClockState::kUnset);
        airbase_unit.SetClockState(sim::ClockState::kUnset);
        break;
      case 'M':
        if (rest == "split") model.split_louvre = !model.split_louvre;
        if (rest == "get-only") model.get_only = !model.get_only;
        if (rest == "indoor") model.powerful_indoor = !model.powerful_indoor;
        (void)sim::ParseCaps(rest, model);
        unit.SetModel(model);
        json_unit.SetModel(model);
        break;
      case 'T':
        json_reached = true;
        minutes += static_cast<std::int64_t>(rest.size()) * 7;
        unit.AdvanceTo(std::chrono::minutes(minutes));
        json_unit.AdvanceTo(std::chrono::minutes(minutes));
        break;
      case 'C':
        json_reached = true;
        unit.SetClock(clockOf(rest));
        json_unit.SetClock(clockOf(rest));
        break;
      case 'J':
        json_reached = true;
        checkJson(json_unit, rest);
        break;
      case 'F':
        if (!faults.Add(rest)) (void)sim::Shape(sim::Handle(unit, "GET", rest), faults.For(rest));
        break;
      case 'P': {
        std::size_t space = rest.find(' ');
        std::string_view body = space == std::string_view::npos ? "" : rest.substr(space + 1);
        (void)sim::Handle(unit, "POST", rest.substr(0, space), body);
        break;
      }
      case 'A':
        airbase_unit.AdvanceTo(std::chrono::minutes(minutes));
        (void)sim::Handle(airbase_unit, "GET", rest);
        break;
      default: {
        (void)sim::Handle(unit, "GET", rest);
        std::size_t mark = rest.find('?');
        if (mark != std::string_view::npos) checkQuery(rest.substr(mark + 1));
        break;
      }
    }
  }

  checkReadable<daikin::BasicInfo>(unit, "/common/basic_info");
  checkReadable<daikin::ControlInfo>(unit, "/aircon/get_control_info");
  checkReadable<daikin::SensorInfo>(unit, "/aircon/get_sensor_info");
  checkReadable<daikin::ClockInfo>(unit, "/common/get_datetime");
  // A unit that does not know the time answers every energy read with the
  // ret=NG alone that brisko takes for withheld figures.
  const bool withheld = unit.clockState() == sim::ClockState::kUnset;
  for (const char* path :
       {"/aircon/get_day_power_ex", "/aircon/get_week_power", "/aircon/get_week_power_ex",
        "/aircon/get_year_power", "/aircon/get_year_power_ex"}) {
    if (withheld) FUZZ_CHECK(sim::Handle(unit, "GET", path).reply.Text() == "ret=NG");
  }
  if (!withheld) checkReadable<daikin::PowerInfo>(unit, "/aircon/get_day_power_ex");
  checkReadable<daikin::ModelFeatures>(unit, "/aircon/get_model_info");
  for (const char* path :
       {"/aircon/get_week_power", "/aircon/get_week_power_ex", "/aircon/get_year_power",
        "/aircon/get_year_power_ex", "/aircon/get_demand_control", "/common/get_datetime",
        "/common/get_remote_method", "/aircon/get_model_info"}) {
    (void)readPairs(unit, path);
  }
  checkReadable<daikin::ClockInfo>(airbase_unit, "/skyfi/common/get_datetime");
  if (json_reached) checkTrees(json_unit);
  checkAirBase(airbase_unit);
  return 0;
}

#include "cmd/brisko/output/json_report.hpp"

#include <fmt/format.h>
#include <time.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/output/history_view.hpp"
#include "cmd/brisko/output/output.hpp"
#include "cmd/brisko/output/unit_json.hpp"
#include "pkg/logger/logger.hpp"

namespace {

using unit_json::Object;

// RFC 3339 in UTC, to the millisecond: "2026-11-01T12:34:56.789Z".
std::string timeText(std::chrono::system_clock::time_point at) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  time_t seconds = static_cast<time_t>(ms / 1000);
  tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms % 1000);
}

// DEL and the C1 controls are valid in JSON strings as they are, but would
// drive a terminal; U+2028 and U+2029 are valid too, but readers that split
// lines on every Unicode line end (Python's splitlines, JavaScript before
// ES2019) would cut the line there. Written as \u escapes, the line shows
// as it is and reads back the same. They can stand only inside strings.
std::string escapeControls(const std::string& dumped) {
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    auto b = static_cast<unsigned char>(dumped[i]);
    auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
    auto third = i + 2 < dumped.size() ? static_cast<unsigned char>(dumped[i + 2]) : 0;
    if (b == 0x7F) {
      out += "\\u007f";
    } else if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += fmt::format("\\u{:04x}", next);
      ++i;
    } else if (b == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
      out += third == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += dumped[i];
    }
  }
  return out;
}

Object headOf(const daikin::Daikin& unit, Action action, std::chrono::system_clock::time_point at) {
  Object object = Object::object();
  object["schema_version"] = kJsonSchemaVersion;
  object["time"] = timeText(at);
  object["command"] = std::string(CommandName(action));
  unit_json::PutText(object, "address", unit.Address);
  return object;
}

std::string lineOf(const Object& object) {
  // Every text in it is UTF-8 already; replace only guards the dump.
  return escapeControls(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

class JsonReport final : public Report {
 public:
  explicit JsonReport(Action action) : action_(action) {}

  bool Read(const daikin::Daikin& unit) override {
    std::vector<std::string> lines = {JsonStatusLine(unit, std::chrono::system_clock::now())};
    return output::Emit(unit.Address, lines);
  }

  // The days and months, dated here where the unit gave no date; empty
  // beside no_history, the reason, for a unit that gives none.
  bool Energy(const daikin::Daikin& unit) override {
    Object object = head(unit);
    unit_json::PutIdentity(object, unit);
    std::string why = WhyNoHistory(unit);
    unit_json::PutHistory(object,
                          why.empty() ? DatedHere(*unit.EnergyHistory) : daikin::DatedHistory{});
    if (!why.empty()) object["no_history"] = why;
    return write(unit, object);
  }

  // The unit's one object waits for what follows the switch.
  bool Switched(const daikin::Daikin& unit, bool) override {
    Object object = head(unit);
    unit_json::PutIdentity(object, unit);
    object["switched"] = true;
    Object written = Object::object();
    unit_json::PutControl(written, *unit.ControlInfo, unit_json::Unreported::kLeftOut);
    object["written"] = std::move(written);
    switched_[unit.Address] = std::move(object);
    return true;
  }

  bool FollowedUp(const daikin::Daikin& unit, const daikin::FeatureSettings& written,
                  std::string_view error) override {
    auto pending = switched_.find(unit.Address);
    if (pending == switched_.end()) return true;
    Object object = std::move(pending->second);
    switched_.erase(pending);
    unit_json::PutFollowUps(object["written"], written);
    if (!error.empty()) {
      logger::Error(error);
      unit_json::PutText(object, "setting_error", error);
    }
    return write(unit, object);
  }

  bool ZonesSwitched(const daikin::Daikin& unit, const std::vector<daikin::Zone>& zones,
                     bool) override {
    Object object = head(unit);
    unit_json::PutIdentity(object, unit);
    object["switched"] = true;
    Object wrote = Object::object();
    unit_json::PutZones(wrote, zones);
    object["written"] = std::move(wrote);
    return write(unit, object);
  }

  bool ClockSet(const daikin::Daikin& unit, bool set) override {
    Object object = head(unit);
    unit_json::PutIdentity(object, unit);
    object["set"] = set;
    return write(unit, object);
  }

  void Failed(const daikin::Daikin& unit, std::string_view error) override {
    logger::Error(error);
    Object object = head(unit);
    unit_json::PutIdentity(object, unit);
    if (action_ == Action::kClock) {
      object["set"] = false;
    } else if (action_ == Action::kPowerOn || action_ == Action::kPowerOff) {
      object["switched"] = false;
    }
    unit_json::PutText(object, "error", error);
    write(unit, object);
  }

  bool EndRound() override { return true; }

 private:
  Object head(const daikin::Daikin& unit) const {
    return headOf(unit, action_, std::chrono::system_clock::now());
  }

  static bool write(const daikin::Daikin& unit, const Object& object) {
    std::vector<std::string> lines = {lineOf(object)};
    return output::Emit(unit.Address, lines);
  }

  const Action action_;
  // Switched units whose follow-up writes are under way, by address.
  std::map<std::string, Object> switched_;
};

}  // namespace

std::string JsonStatusLine(const daikin::Daikin& unit, std::chrono::system_clock::time_point at) {
  Object object = headOf(unit, Action::kStatus, at);
  unit_json::PutIdentity(object, unit);
  if (unit.ControlInfo) {
    unit_json::PutControl(object, *unit.ControlInfo, unit_json::Unreported::kNull);
    unit_json::PutSpecialModes(object, *unit.ControlInfo);
  }
  if (unit.SensorInfo) unit_json::PutSensors(object, *unit.SensorInfo);
  if (unit.PowerInfo) unit_json::PutEnergy(object, *unit.PowerInfo);
  unit_json::PutEnergyThisYear(object, unit.EnergyHistory);
  unit_json::PutMoreReadings(object, unit);
  if (unit.Zones && !unit.Zones->InUse.empty()) unit_json::PutZones(object, unit.Zones->InUse);
  return lineOf(object);
}

std::unique_ptr<Report> NewJsonReport(Action action) {
  return std::make_unique<JsonReport>(action);
}

#include "cmd/brisko/output/prometheus_report.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cmd/brisko/output/output.hpp"
#include "cmd/brisko/output/reading.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/case.hpp"
#include "pkg/text/hex.hpp"
#include "pkg/text/utf8.hpp"

namespace {

// The gauges, in the order they are written.
enum Family : std::size_t {
  kUp,
  kInfo,
  kPowerOn,
  kMode,
  kTargetTemperature,
  kInsideTemperature,
  kOutsideTemperature,
  kInsideHumidity,
  kTargetHumidity,
  kEnergyToday,
  kEnergyThisYear,
  kCompressorFrequency,
  kPowerDraw,
  kWifiSignal,
  kErrorCode,
  kFamilies,
};

struct FamilyText {
  const char* name;
  const char* help;
  const char* type = "gauge";
};

constexpr std::array<FamilyText, kFamilies> kFamilyTexts = {{
    {"daikin_up", "Whether the unit was read: 1 read, 0 not."},
    {"daikin_info", "The unit's kind, type and firmware, in labels; always 1."},
    {"daikin_power_on", "Whether the unit is switched on."},
    {"daikin_mode", "The unit's operating mode, in the label mode; always 1."},
    {"daikin_target_temperature_celsius", "The target temperature."},
    {"daikin_inside_temperature_celsius", "The temperature inside, where the unit measures it."},
    {"daikin_outside_temperature_celsius", "The temperature outside, at the outdoor unit."},
    {"daikin_inside_humidity_percent", "The relative humidity inside."},
    {"daikin_target_humidity_percent", "The target relative humidity."},
    {"daikin_energy_today_joules", "The energy used today, by direction (3.6 MJ are 1 kWh)."},
    {"daikin_energy_joules_total",
     "The energy used this year so far, by direction, as the unit counts it; it starts anew "
     "with the year.",
     "counter"},
    {"daikin_compressor_frequency_hertz", "The frequency the compressor runs at."},
    {"daikin_power_draw_watts", "The power the unit draws now, as it reports it."},
    {"daikin_wifi_signal_dbm", "The strength of the adapter's Wi-Fi signal."},
    {"daikin_error_code", "The unit's error code; 0 is none."},
}};

// A label value: UTF-8 (U+FFFD for each bad byte), with the three escapes
// of the format.
std::string labelValue(std::string_view raw) {
  std::string out;
  for (char c : text::ReplaceInvalidUtf8(raw)) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// name="value" pairs, joined by commas.
class Labels {
 public:
  void Add(std::string_view name, std::string_view raw) {
    if (!text_.empty()) text_ += ',';
    text_ += fmt::format("{}=\"{}\"", name, labelValue(raw));
    // The bytes of a text that is no UTF-8, as the JSON output gives them.
    if (!text::IsValidUtf8(raw)) Add(std::string(name) + "_hex", text::HexBytes(raw));
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Shortest text that reads back to the same number: 23.5, 24, -7.
std::string value(double number) { return fmt::format("{}", number); }

// The mode's word in lower case, without the code that tells two autos
// apart ("Auto (7)" is auto); "unknown" for a code outside the table.
std::string modeLabel(const daikin::Mode& mode) {
  const auto* named = daikin::modeMap.find(mode.value);
  return named != nullptr ? text::LowerCase(named->word) : "unknown";
}

class PrometheusReport final : public PrometheusGauges {
 public:
  bool Read(const daikin::Daikin& unit) override {
    Labels labels = unitLabels(unit);
    Unit& samples = readAnew(unit, labels);
    if (unit.ControlInfo) {
      const daikin::ControlInfo& control = *unit.ControlInfo;
      const daikin::ControlFields& known = control.Known;
      if (known.Power) add(samples, kPowerOn, labels, control.Power.value == 1 ? 1 : 0);
      if (known.Mode) {
        Labels mode = labels;
        mode.Add("mode", modeLabel(control.Mode));
        add(samples, kMode, mode, 1);
      }
      if (known.Temperature) add(samples, kTargetTemperature, labels, Reading(control.Temperature));
      if (known.Humidity) {
        add(samples, kTargetHumidity, labels, toDouble(Reading(control.Humidity)));
      }
    }
    if (unit.SensorInfo) {
      const daikin::SensorInfo& sensors = *unit.SensorInfo;
      add(samples, kInsideTemperature, labels, Reading(sensors.HomeTemperature));
      add(samples, kOutsideTemperature, labels, Reading(sensors.OutsideTemperature));
      add(samples, kInsideHumidity, labels, toDouble(Reading(sensors.Humidity)));
    }
    if (unit.PowerInfo) {
      for (auto [direction, energy] : {std::pair{"cooling", &unit.PowerInfo->DayCool},
                                       std::pair{"heating", &unit.PowerInfo->DayHeat}}) {
        Labels byDirection = labels;
        byDirection.Add("direction", direction);
        add(samples, kEnergyToday, byDirection, joules(Reading(*energy)));
      }
    }
    addThisYear(samples, labels, unit.EnergyHistory);
    MoreReadings more = MoreReadingsOf(unit);
    add(samples, kCompressorFrequency, labels, toDouble(more.compressorHz));
    add(samples, kPowerDraw, labels, toDouble(more.powerDrawWatts));
    add(samples, kWifiSignal, labels, toDouble(more.wifiSignalDbm));
    add(samples, kErrorCode, labels, toDouble(more.errorCode));
    return true;
  }

  // The unit's identity and this year's counters.
  bool Energy(const daikin::Daikin& unit) override {
    Labels labels = unitLabels(unit);
    addThisYear(readAnew(unit, labels), labels, unit.EnergyHistory);
    return true;
  }

  bool Switched(const daikin::Daikin&, bool) override { return true; }
  // The exposition is for status and energy: a switch's lines are the log's.
  bool FollowedUp(const daikin::Daikin&, const daikin::FeatureSettings&,
                  std::string_view error) override {
    if (!error.empty()) logger::Error(error);
    return true;
  }

  bool ZonesSwitched(const daikin::Daikin&, const std::vector<daikin::Zone>&, bool) override {
    return true;
  }

  bool ClockSet(const daikin::Daikin&, bool) override { return true; }

  void Failed(const daikin::Daikin& unit, std::string_view error) override {
    logger::Error(error);
    Down(unit);
  }

  void Down(const daikin::Daikin& unit) override {
    Unit& samples = units_[unit.Address];
    samples = {};
    add(samples, kUp, unitLabels(unit), 0);
  }

  void Forget(std::string_view address) override {
    if (auto it = units_.find(address); it != units_.end()) units_.erase(it);
  }

  bool EndRound() override {
    std::vector<std::string> exposition = Exposition();
    units_.clear();
    if (exposition.empty()) return true;
    return output::Emit("", exposition);
  }

  std::vector<std::string> Exposition() const override {
    std::vector<std::string> exposition;
    for (std::size_t family = 0; family < kFamilies; ++family) {
      std::vector<std::string> lines;
      for (const auto& [address, samples] : units_) {
        lines.insert(lines.end(), samples[family].begin(), samples[family].end());
      }
      if (lines.empty()) continue;
      const FamilyText& text = kFamilyTexts[family];
      exposition.push_back(fmt::format("# HELP {} {}", text.name, text.help));
      exposition.push_back(fmt::format("# TYPE {} {}", text.name, text.type));
      exposition.insert(exposition.end(), lines.begin(), lines.end());
    }
    return exposition;
  }

 private:
  // One unit's sample lines, by family.
  using Unit = std::array<std::vector<std::string>, kFamilies>;

  static Labels unitLabels(const daikin::Daikin& unit) {
    Labels labels;
    labels.Add("address", unit.Address);
    labels.Add("name", unit.BasicInfo ? std::string_view(unit.BasicInfo->Name.value) : "");
    labels.Add("mac", unit.BasicInfo ? std::string_view(unit.BasicInfo->Mac.value) : "");
    return labels;
  }

  // A unit read: its samples anew, that it is up, and its identity.
  Unit& readAnew(const daikin::Daikin& unit, const Labels& labels) {
    Unit& samples = units_[unit.Address];
    samples = {};
    add(samples, kUp, labels, 1);
    if (!unit.BasicInfo) return samples;
    Labels info = labels;
    info.Add("kind", daikin::NameOf(unit.Kind()));
    info.Add("type", unit.BasicInfo->Type.value);
    info.Add("firmware", unit.BasicInfo->Version.value);
    add(samples, kInfo, info, 1);
    return samples;
  }

  // This year's sum so far, where the unit's reply gives it: cooling and
  // heating where it tells them apart, else the total alone, so that the
  // directions add up to the unit's energy.
  static void addThisYear(Unit& samples, const Labels& labels,
                          const daikin::Boxed<daikin::EnergyHistory>& history) {
    if (!history || history->Status != daikin::HistoryStatus::kRead) return;
    daikin::EnergyAmounts year = history->YearSoFar();
    auto counter = [&](const char* direction, std::optional<std::int64_t> wattHours) {
      Labels byDirection = labels;
      byDirection.Add("direction", direction);
      // 3600 J to a Wh: a whole number, whatever the sum.
      add(samples, kEnergyThisYear, byDirection,
          wattHours ? std::optional<double>(static_cast<double>(*wattHours) * 3600) : std::nullopt);
    };
    if (history->ThisYear.Split) {
      counter("cooling", year.CoolingWh);
      counter("heating", year.HeatingWh);
    } else {
      counter("total", year.TotalWh);
    }
  }

  static std::optional<double> toDouble(std::optional<std::int64_t> reading) {
    if (!reading) return std::nullopt;
    return static_cast<double>(*reading);
  }

  // Prometheus's base unit of energy: what promtool asks for, and what
  // other exporters write. Units count tenths of a kWh, so a whole joule
  // loses nothing.
  static std::optional<double> joules(std::optional<double> kilowattHours) {
    if (!kilowattHours) return std::nullopt;
    return RoundHalfAway(*kilowattHours * 3.6e6);
  }

  // A reading the unit does not have is left out, never written as NaN.
  static void add(Unit& samples, Family family, const Labels& labels,
                  std::optional<double> reading) {
    if (!reading) return;
    samples[family].push_back(
        fmt::format("{}{{{}}} {}", kFamilyTexts[family].name, labels.Text(), value(*reading)));
  }

  // Sorted by address, so that a file written each minute changes only
  // where the readings do.
  std::map<std::string, Unit, std::less<>> units_;
};

}  // namespace

std::unique_ptr<Report> NewPrometheusReport(Action) { return std::make_unique<PrometheusReport>(); }
std::unique_ptr<PrometheusGauges> NewPrometheusGauges() {
  return std::make_unique<PrometheusReport>();
}

#include "api/dsiot/records.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

#include "api/dsiot/codes.hpp"
#include "api/dsiot/features.hpp"
#include "api/key_value/reply_map.hpp"
#include "api/values/numbers.hpp"
#include "pkg/text/quote.hpp"

namespace daikin::dsiot {
namespace {

constexpr std::string_view kPower = "e_1002/e_A002/p_01";
constexpr std::string_view kMode = "e_1002/e_3001/p_01";
constexpr std::string_view kModeSettings = "e_1002/e_3001/";
constexpr std::string_view kInsideTemperature = "e_1002/e_A00B/p_01";
constexpr std::string_view kInsideHumidity = "e_1002/e_A00B/p_02";
constexpr std::string_view kOutsideTemperature = "e_1003/e_A00D/p_01";
// The compressor's frequency in Hz, two bytes little-endian, on the outdoor
// unit (pydaikin pull request #163).
constexpr std::string_view kCompressorHz = "e_1003/e_2006/p_04";
// What a classic unit writes where it has no reading or setting.
constexpr std::string_view kNone = "--";
// The lowest number of a signed byte or of two: no unit measures -128 or
// -16384 degrees, and a field that says so has no reading.
constexpr std::int64_t kNoSignedByte = -128;
constexpr std::int64_t kNoSignedPair = -32768;
constexpr std::int64_t kMostHumidity = 100;
// A day's energy above this (1,000 kWh, more than 40 kW all day) is no
// reading of a room unit's adapter, nor is a negative one.
constexpr std::int64_t kMostWattHoursADay = 1'000'000;

Error answerFrom(const std::vector<Answer>& answers, std::string_view path, const Answer*& out) {
  const Answer* answer = findAnswer(answers, path);
  if (answer == nullptr) {
    return Error::New(fmt::format("JSON unit reply without an answer from {}", path));
  }
  if (!Succeeded(answer->rsc)) {
    return Error::New(fmt::format("device returned error rsc={} from {}", answer->rsc, path));
  }
  out = answer;
  return {};
}

// The text of a property; nullptr where the unit has none or sends null.
Error textAt(const Answer& answer, std::string_view name, const std::string*& out) {
  out = nullptr;
  const Value* value = answer.Find(name);
  if (value == nullptr || value->kind == Value::Kind::kNull) return {};
  if (value->kind != Value::Kind::kText) {
    return Error::New(fmt::format("{} from {} is no text", name, answer.from));
  }
  out = &value->text;
  return {};
}

// A hex number property of as many bytes as the units write it (one or
// two; `fewest` where units are known to write fewer); nullopt where the
// unit has none or sends null.
Error numberAt(const Answer& answer, std::string_view name, bool isSigned, std::size_t bytes,
               std::optional<std::int64_t>& out, std::size_t fewest = 0) {
  out.reset();
  const std::string* text = nullptr;
  if (auto err = textAt(answer, name, text)) return err;
  if (text == nullptr) return {};
  if (fewest == 0) fewest = bytes;
  if (text->size() % 2 == 0 && text->size() >= 2 * fewest && text->size() <= 2 * bytes) {
    out = isSigned ? signedHex(*text) : unsignedHex(*text);
  }
  if (!out) {
    return Error::New(fmt::format("{} from {} is no hex number of {}: {}", name, answer.from,
                                  fewest < bytes ? "one or two bytes"
                                  : bytes == 1   ? "one byte"
                                                 : "two bytes",
                                  text::CutShort(*text)));
  }
  return {};
}

// The compressor's frequency where the outdoor unit sends it as one or two
// bytes; a leaf of another form is no reading, not a failed read, since
// brisko read the rest of the tree before it read this.
std::optional<std::int64_t> compressorHz(const Answer& outdoor) {
  const Value* value = outdoor.Find(kCompressorHz);
  if (value == nullptr || value->kind != Value::Kind::kText) return std::nullopt;
  std::size_t bytes = hexBytes(value->text);
  if (bytes < 1 || bytes > 2) return std::nullopt;
  return unsignedHex(value->text);
}

Error putPower(const Answer& indoor, ReplyMap& reply) {
  const std::string* power = nullptr;
  if (auto err = textAt(indoor, kPower, power)) return err;
  if (power == nullptr) return {};
  if (*power == "00" || *power == "01") {
    reply.insert_or_assign("pow", power->substr(1));
    return {};
  }
  return Error::New("unknown pwr value: " + text::CutShort(*power));
}

Error putMode(const Answer& indoor, ReplyMap& reply, const ModeSettings*& mode) {
  mode = nullptr;
  const std::string* code = nullptr;
  if (auto err = textAt(indoor, kMode, code)) return err;
  if (code == nullptr) return {};
  mode = modeOfCode(*code);
  if (mode == nullptr) return Error::New("unknown mode value: " + text::CutShort(*code));
  reply.insert_or_assign("mode", std::to_string(mode->mode));
  return {};
}

std::string settingOf(std::string_view name) {
  return std::string(kModeSettings) + std::string(name);
}

// What a mode holds for itself: its target temperature text, fan rate code
// and louvre code, each where the unit reports one.
struct ModeValues {
  std::optional<std::string> temperature;
  std::optional<std::string_view> fan;
  int louvre = 0;
};

Error valuesOf(const Answer& indoor, const ModeSettings& mode, ModeValues& out) {
  if (!mode.temperature.empty()) {
    std::optional<std::int64_t> halves;
    if (auto err = numberAt(indoor, settingOf(mode.temperature), true, 1, halves)) return err;
    if (halves) out.temperature = halfDegreesText(*halves);
  }
  if (!mode.fan.empty()) {
    const std::string* code = nullptr;
    if (auto err = textAt(indoor, settingOf(mode.fan), code)) return err;
    if (code != nullptr) {
      out.fan = fanOfCode(*code);
      if (!out.fan) return Error::New("unknown fan value: " + text::CutShort(*code));
    }
  }
  const std::string* vertical = nullptr;
  const std::string* horizontal = nullptr;
  if (auto err = textAt(indoor, settingOf(mode.vertical), vertical)) return err;
  if (auto err = textAt(indoor, settingOf(mode.horizontal), horizontal)) return err;
  out.louvre = (vertical != nullptr && swings(*vertical) ? 1 : 0) +
               (horizontal != nullptr && swings(*horizontal) ? 2 : 0);
  return {};
}

// The current mode's settings under the classic keys, and every mode's as
// the classic per-mode memories (dt3, dfr3, dfd3, dh3 for cool, ...), which
// a mode change takes as a classic unit's. Only the current mode's settings
// can fail the read; another mode's that cannot be read is left out.
Error putModeSettings(const Answer& indoor, const ModeSettings* current, ReplyMap& reply) {
  for (const ModeSettings& mode : allModes()) {
    ModeValues values;
    if (auto err = valuesOf(indoor, mode, values)) {
      if (&mode == current) return err;
      continue;
    }
    std::string temperature = values.temperature.value_or(std::string(kNone));
    std::string louvre = std::to_string(values.louvre);
    if (&mode == current) {
      reply.insert_or_assign("stemp", temperature);
      if (values.fan) reply.insert_or_assign("f_rate", *values.fan);
      reply.insert_or_assign("f_dir", louvre);
    }
    for (std::int64_t number : {mode.mode, std::int64_t{1}, std::int64_t{7}}) {
      if (number != mode.mode && modeOfNumber(number) != &mode) continue;
      std::string slot = std::to_string(number);
      reply.insert_or_assign("dt" + slot, temperature);
      reply.insert_or_assign("dh" + slot, kNone);
      if (values.fan) reply.insert_or_assign("dfr" + slot, *values.fan);
      reply.insert_or_assign("dfd" + slot, louvre);
    }
  }
  return {};
}

// The special modes as a classic unit's adv, where the unit has their
// leaves; it has no streamer leaf.
void putSpecialModes(const TreeFeatures& features, ReplyMap& reply) {
  if (!features.econo && !features.powerful) return;
  SpecialModes on{.Powerful = features.powerfulOn, .Econo = features.econoOn};
  reply.insert_or_assign("adv", on.Adv());
}

// Sets a text value where the answer holds the property as text.
template <class Text>
Error putText(const Answer& answer, std::string_view name, std::string_view key, Text& field) {
  const std::string* text = nullptr;
  if (auto err = textAt(answer, name, text)) return err;
  if (text != nullptr) return field.decode(key, *text);
  return {};
}

// Today's watt-hours, the last of the week's: 0 for a series that is
// missing or empty, nullopt where the number can be no reading.
std::optional<std::int64_t> today(const Value* series) {
  if (series == nullptr || series->integers.empty()) return 0;
  std::int64_t count = series->integers.back();
  if (count < 0 || count > kMostWattHoursADay) return std::nullopt;
  return count;
}

Error seriesAt(const Answer& answer, std::string_view name, const Value*& out) {
  out = answer.Find(name);
  if (out == nullptr || out->kind == Value::Kind::kNull) {
    out = nullptr;
    return {};
  }
  if (out->kind != Value::Kind::kIntegers) {
    return Error::New(fmt::format("{} from {} is no list of whole numbers", name, answer.from));
  }
  return {};
}

Error putKWattHours(std::string_view key, std::optional<std::int64_t> wattHours,
                    KWattHours& field) {
  if (!wattHours) {
    field = {0, std::string(key), true};
    return {};
  }
  return field.decode(key,
                      daikin::detail::formatOneDecimal(static_cast<double>(*wattHours) / 1000));
}

}  // namespace

std::span<const std::string> readLeaves() {
  static const std::vector<std::string> kLeaves = [] {
    std::vector<std::string> leaves = {
        std::string(kPower), std::string(kMode), std::string(kInsideTemperature),
        std::string(kInsideHumidity), std::string(kOutsideTemperature), std::string(kCompressorHz),
        std::string(kEconoLeaf), std::string(kPowerfulLeaf), std::string(kOutdoorPowerfulLeaf),
        // The identity's and the energy's, at the top of their trees.
        "ver", "rev", "mac", "name", "type", "datas", "datas2", "this_year", "previous_year"};
    for (const ModeSettings& mode : allModes()) {
      for (std::string_view name : {mode.temperature, mode.fan, mode.vertical, mode.horizontal}) {
        if (!name.empty()) leaves.push_back(settingOf(name));
      }
    }
    return leaves;
  }();
  return kLeaves;
}

Error fillBasicInfo(const std::vector<Answer>& answers, BasicInfo& record) {
  const Answer* adapter = nullptr;
  if (auto err = answerFrom(answers, kAdapterInfo, adapter)) return err;
  if (auto err = putText(*adapter, "ver", "ver", record.Version)) return err;
  if (auto err = putText(*adapter, "rev", "rev", record.Revision)) return err;
  if (auto err = putText(*adapter, "mac", "mac", record.Mac)) return err;
  // The name comes as it is shown, not percent-encoded as a classic one.
  const Answer* settings = findAnswer(answers, kAdapterSettings);
  if (settings != nullptr && Succeeded(settings->rsc)) {
    const std::string* name = nullptr;
    if (auto err = textAt(*settings, "name", name)) return err;
    if (name != nullptr) record.Name = {*name, "name"};
  }
  const Answer* device = findAnswer(answers, kDeviceInfo);
  if (device != nullptr && Succeeded(device->rsc)) {
    if (auto err = putText(*device, "type", "type", record.Type)) return err;
  }
  return {};
}

Error fillControlInfo(const std::vector<Answer>& answers, ControlInfo& record) {
  const Answer* indoor = nullptr;
  if (auto err = answerFrom(answers, kIndoorStatus, indoor)) return err;
  ReplyMap reply{{"stemp", std::string(kNone)}, {"shum", std::string(kNone)}};
  const ModeSettings* mode = nullptr;
  if (auto err = putPower(*indoor, reply)) return err;
  if (auto err = putMode(*indoor, reply, mode)) return err;
  if (auto err = putModeSettings(*indoor, mode, reply)) return err;
  putSpecialModes(treeFeaturesOf(*indoor, findAnswer(answers, kOutdoorStatus)), reply);
  return record.populate(reply);
}

Error fillSensorInfo(const std::vector<Answer>& answers, SensorInfo& record) {
  const Answer* indoor = nullptr;
  const Answer* outdoor = nullptr;
  if (auto err = answerFrom(answers, kIndoorStatus, indoor)) return err;
  if (auto err = answerFrom(answers, kOutdoorStatus, outdoor)) return err;
  std::optional<std::int64_t> inside;
  std::optional<std::int64_t> humidity;
  std::optional<std::int64_t> outside;
  if (auto err = numberAt(*indoor, kInsideTemperature, true, 1, inside)) return err;
  if (auto err = numberAt(*indoor, kInsideHumidity, false, 1, humidity)) return err;
  // Real units send two bytes; the peers' own samples hold one.
  if (auto err = numberAt(*outdoor, kOutsideTemperature, true, 2, outside, 1)) return err;
  if (inside == kNoSignedByte) inside.reset();
  if (humidity && *humidity > kMostHumidity) humidity.reset();
  if (outside == kNoSignedPair || outside == kNoSignedByte) outside.reset();
  // Inside in whole degrees, outside in half degrees; null while the
  // outdoor unit has not reported.
  ReplyMap reply{
      {"htemp", inside ? std::to_string(*inside) : std::string(kNone)},
      {"hhum", humidity ? std::to_string(*humidity) : std::string(kNone)},
      {"otemp", outside ? halfDegreesText(*outside) : std::string(kNone)},
  };
  if (auto hz = compressorHz(*outdoor)) reply.emplace("cmpfreq", std::to_string(*hz));
  return record.populate(reply);
}

Error fillPowerInfo(const std::vector<Answer>& answers, PowerInfo& record) {
  const Answer* week = nullptr;
  if (auto err = answerFrom(answers, kWeekPower, week)) return err;
  const Value* total = nullptr;
  const Value* cooling = nullptr;
  if (auto err = seriesAt(*week, "datas", total)) return err;
  if (auto err = seriesAt(*week, "datas2", cooling)) return err;
  // Watt-hours per day, today last. Heating is the rest of the day's total,
  // which is known only where both are.
  std::optional<std::int64_t> cool = today(cooling);
  std::optional<std::int64_t> all = today(total);
  std::optional<std::int64_t> heat;
  if (cool && all) heat = std::max<std::int64_t>(0, *all - *cool);
  if (auto err = putKWattHours("datas2", cool, record.DayCool)) return err;
  return putKWattHours("datas", heat, record.DayHeat);
}

Error controlSettings(const ControlInfo& control, std::vector<Setting>& out) {
  if (auto err = control.checkWritable()) return err;
  std::vector<Setting> settings;
  settings.push_back({std::string(kPower), control.Power.value == 1 ? "01" : "00"});
  if (control.Power.value == 1) {
    const ModeSettings* mode = modeOfNumber(control.Mode.value);
    if (mode == nullptr) {
      return Error::New(fmt::format("unknown mode value: {}", control.Mode.value));
    }
    settings.push_back({std::string(kMode), std::string(mode->code)});
    // Where a change of mode recalled the new mode's own setting, or there is
    // no reading (-1), the unit keeps what it holds for that mode.
    bool recalledTarget = control.recalled().Temperature.has_value();
    if (!mode->temperature.empty() && !recalledTarget && control.Temperature.value != -1) {
      std::string halves;
      if (auto err = encodeTarget(control.Temperature.value, halves)) return err;
      settings.push_back({settingOf(mode->temperature), halves});
    }
    auto code = codeOfFan(control.Fan.value);
    if (code && !mode->fan.empty() && !control.recalled().Fan) {
      settings.push_back({settingOf(mode->fan), std::string(*code)});
    }
  }
  out = std::move(settings);
  return {};
}

Error checkWrite(const std::vector<Answer>& answers, std::string_view tree) {
  const Answer* answer = nullptr;
  return answerFrom(answers, tree, answer);
}

}  // namespace daikin::dsiot

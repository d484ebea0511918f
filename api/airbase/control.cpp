#include "api/airbase/control.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "api/airbase/codes.hpp"
#include "api/key_value/reply.hpp"
#include "api/values/fan_dir.hpp"
#include "api/values/numbers.hpp"
#include "api/values/temperature.hpp"

namespace daikin::airbase {
namespace {

constexpr std::array<std::int64_t, 5> kModes = {0, 1, 2, 3, kModeDry};

const std::string* find(const ReplyMap& reply, std::string_view key) {
  auto pair = reply.find(key);
  return pair == reply.end() ? nullptr : &pair->second;
}

// The texts that go back as they came must read as the classic values do:
// then they hold nothing that would change the query.
bool readsAsTemperature(std::string_view text) {
  Temperature temperature;
  return !temperature.decode("stemp", text);
}

bool readsAsFanDir(std::string_view text) {
  FanDir dir;
  return !dir.decode(text);
}

Memory memoryOf(const ReplyMap& reply, std::int64_t mode) {
  auto at = [&](std::string_view prefix) { return find(reply, fmt::format("{}{}", prefix, mode)); };
  Memory memory;
  if (const std::string* text = at("dt"); text && readsAsTemperature(*text)) {
    memory.Temperature = *text;
  }
  if (const std::string* text = at("dfr")) {
    std::optional<std::int64_t> rate;
    if (!readNumber("dfr", *text, rate) && classicFan(*rate, false)) memory.FanRate = rate;
  }
  if (const std::string* text = at("auto")) (void)readFlag("auto", *text, memory.FanAuto);
  if (const std::string* text = at("airside")) (void)readFlag("airside", *text, memory.FanAirside);
  if (const std::string* text = at("dfd"); text && readsAsFanDir(*text)) memory.FanDir = *text;
  return memory;
}

Error noBasis(std::string_view what) {
  return Error::New("cannot write back the control settings: the unit reported no " +
                    std::string(what));
}

std::string joined(const std::vector<std::string_view>& codes) {
  std::string text;
  for (std::string_view code : codes) {
    if (!text.empty()) text += ", ";
    text += code;
  }
  return text;
}

// f_rate and f_auto for a fan code of the classic record.
Error writtenFan(std::string_view code, const ModelInfo* model, std::string& rate,
                 std::string& automatic) {
  std::vector<std::string_view> takes = fansOf(model);
  if (std::find(takes.begin(), takes.end(), code) == takes.end()) {
    if (takes.empty())
      return Error::New(fmt::format("fan {}: this unit takes no fan setting", code));
    std::string reason =
        model && model->LinearZones == true ? " (its zones set the fan speed)" : "";
    return Error::New(fmt::format("fan {}: this unit takes {}{}", code, joined(takes), reason));
  }
  if (code == "A") {
    if (rate.empty()) return noBasis("fan rate");
    automatic = "1";
    return {};
  }
  rate = std::to_string(*airbaseRate(code));
  automatic = "0";
  return {};
}

Error writtenMode(const ControlInfo& control, const Control& read, const ModelInfo* model,
                  std::int64_t& out) {
  if (control.Mode.value == *classicMode(*read.Mode)) {
    out = *read.Mode;
    return {};
  }
  std::optional<std::int64_t> mode = airbaseMode(control.Mode.value);
  const bool dry = hasDry(model);
  if (mode && (dry || *mode != kModeDry)) {
    out = *mode;
    return {};
  }
  return Error::New(
      fmt::format("mode {}: this unit takes {}", control.Mode.value,
                  dry ? "0, 1, 2, 3, 4, 6, 7" : "0, 1, 3, 4, 6, 7 (it has no Dehumidify)"));
}

std::string temperatureText(double value) {
  return value == -1 ? "--" : detail::formatOneDecimal(value);
}

}  // namespace

std::vector<std::string_view> fansOf(const ModelInfo* model) {
  std::vector<std::string_view> codes;
  if (model && model->FanControl == false) return codes;
  if (!(model && model->FanAuto == false)) codes.push_back("A");
  if (model && model->LinearZones == true) return codes;
  codes.push_back("3");
  if (!(model && model->FanSteps == 2)) codes.push_back("5");
  codes.push_back("7");
  return codes;
}

bool hasDry(const ModelInfo* model) { return !(model && model->Dry == false); }

Error Control::populate(const ReplyMap& reply) {
  if (const std::string* ret = find(reply, "ret")) {
    if (auto err = detail::checkReplyStatus(*ret)) return err;
  }
  Control read;
  if (const std::string* text = find(reply, "mode")) {
    if (auto err = readNumber("mode", *text, read.Mode)) return err;
    if (!classicMode(*read.Mode)) return Error::New("unknown mode value: " + *text);
  }
  if (const std::string* text = find(reply, "operate")) {
    if (auto err = readNumber("operate", *text, read.Operate)) return err;
  }
  if (const std::string* text = find(reply, "f_rate")) {
    if (auto err = readNumber("f_rate", *text, read.FanRate)) return err;
    if (!classicFan(*read.FanRate, false)) return Error::New("unknown f_rate value: " + *text);
  }
  if (const std::string* text = find(reply, "f_auto")) {
    if (auto err = readFlag("f_auto", *text, read.FanAuto)) return err;
  }
  if (const std::string* text = find(reply, "f_airside")) {
    if (auto err = readFlag("f_airside", *text, read.FanAirside)) return err;
  }
  auto keep = [&reply](std::string_view key, std::optional<std::string>& field) {
    if (const std::string* text = find(reply, key)) field = *text;
  };
  keep("pow", read.Power);
  keep("f_dir", read.FanDir);
  keep("stemp", read.Temperature);
  keep("shum", read.Humidity);
  for (std::int64_t mode : kModes) read.Memories.emplace(mode, memoryOf(reply, mode));
  *this = std::move(read);
  return {};
}

ReplyMap Control::classicReply() const {
  ReplyMap reply{{"shum", Humidity.value_or("--")}};
  if (Power) reply.emplace("pow", *Power);
  if (Mode) reply.emplace("mode", std::to_string(*classicMode(*Mode)));
  if (FanRate) reply.emplace("f_rate", *classicFan(*FanRate, FanAuto.value_or(false)));
  if (FanDir) reply.emplace("f_dir", *FanDir);
  if (Temperature) reply.emplace("stemp", *Temperature);
  for (const auto& [mode, memory] : Memories) {
    std::int64_t shown = *classicMode(mode);
    // The one auto stands for the classic three.
    std::vector<std::int64_t> slots = {shown};
    if (shown == 0) slots = {0, 1, 7};
    for (std::int64_t slot : slots) {
      if (memory.Temperature) reply.emplace(fmt::format("dt{}", slot), *memory.Temperature);
      if (memory.FanRate) {
        reply.emplace(fmt::format("dfr{}", slot),
                      *classicFan(*memory.FanRate, memory.FanAuto.value_or(false)));
      }
      if (memory.FanDir) reply.emplace(fmt::format("dfd{}", slot), *memory.FanDir);
    }
  }
  return reply;
}

Error writeQuery(const ControlInfo& control, const Control& read, const ModelInfo* model,
                 std::string& out) {
  if (!read.Power) return noBasis("power");
  if (!read.Mode) return noBasis("mode");
  std::int64_t mode = 0;
  if (auto err = writtenMode(control, read, model, mode)) return err;
  const Memory* memory = nullptr;
  if (auto it = read.Memories.find(mode); it != read.Memories.end()) memory = &it->second;

  std::string rate = read.FanRate ? std::to_string(*read.FanRate) : "";
  std::string automatic = read.FanAuto.value_or(false) ? "1" : "0";
  std::string airside = read.FanAirside.value_or(false) ? "1" : "0";
  std::optional<std::string_view> fanAsRead;
  if (read.FanRate) fanAsRead = classicFan(*read.FanRate, read.FanAuto.value_or(false));
  if (control.recalled().Fan && memory && memory->FanRate) {
    rate = std::to_string(*memory->FanRate);
    if (memory->FanAuto) automatic = *memory->FanAuto ? "1" : "0";
    if (memory->FanAirside) airside = *memory->FanAirside ? "1" : "0";
  } else if (!fanAsRead || control.Fan.value != *fanAsRead) {
    if (control.Fan.value.empty()) return noBasis("fan rate");
    if (auto err = writtenFan(control.Fan.value, model, rate, automatic)) return err;
  }

  std::string dir = std::to_string(control.FanDir.value);
  if (control.recalled().FanDir && memory && memory->FanDir) {
    dir = *memory->FanDir;
  } else if (read.FanDir) {
    FanDir asRead;
    if (!asRead.decode(*read.FanDir) && asRead.value == control.FanDir.value) dir = *read.FanDir;
  }

  std::string target;
  if (control.recalled().Temperature && memory && memory->Temperature) {
    target = *memory->Temperature;
  } else if (read.Temperature) {
    Temperature asRead;
    bool same =
        !asRead.decode("stemp", *read.Temperature) && asRead.value == control.Temperature.value;
    target = same ? *read.Temperature : temperatureText(control.Temperature.value);
  } else if (control.Temperature.value != 0) {
    target = temperatureText(control.Temperature.value);
  } else {
    return noBasis("target temperature");
  }

  out = fmt::format(
      "f_airside={}&f_auto={}&f_dir={}&f_rate={}&lpw=&mode={}&pow={}&shum={}&stemp={}", airside,
      automatic, dir, rate, mode, control.Power.value, read.Humidity.value_or("--"), target);
  return {};
}

}  // namespace daikin::airbase

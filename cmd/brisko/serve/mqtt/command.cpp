/*
 * Turns one MQTT payload into a daikin::SwitchRequest, or into an error whose text says which
 * value was refused and why. ParseCommand checks the encoding, then sends the set topic's JSON
 * object through parseObject and fieldOf, and the single word of a climate topic through
 * parsePlain. Both ways end in the same small converters (codeOf, temperatureOf, swingOf), so a
 * value meets the same limits whichever topic brought it. The converters write into a request
 * local to ParseCommand, which reaches the caller only when the whole payload was accepted.
 */
#include "cmd/brisko/serve/mqtt/command.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "api/features.hpp"
#include "api/values/fan.hpp"
#include "api/values/mode.hpp"
#include "pkg/text/case.hpp"
#include "pkg/text/quote.hpp"
#include "pkg/text/utf8.hpp"

namespace serve::mqtt {
namespace {

using brisko::Error;
using Json = nlohmann::json;

// Text for the error about an unknown setting and nothing more: fieldOf decides what is accepted,
// so a setting added there has to be added here by hand.
constexpr std::string_view kFields =
    "power, mode, target_temperature, fan, swing, powerful, econo, streamer, demand, zones";

// Home Assistant's modes, as the climate entity sends them, with the
// classic mode each is ("off" is the power).
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kClimateModes = {{
    {"auto", "0"},
    {"dry", "2"},
    {"cool", "3"},
    {"heat", "4"},
    {"fan_only", "6"},
}};

// A text within the bounds shown in a reason: at most 40 bytes of it.
std::string shown(std::string_view text) {
  if (text.size() > 40) return text::Quote(text.substr(0, 40)) + "...";
  return text::Quote(text);
}

std::string shownValue(const Json& value) {
  if (value.is_string()) return shown(std::string_view(value.get_ref<const std::string&>()));
  // The replace handler writes a substitute for invalid UTF-8 where the default one would throw,
  // so building an error text cannot itself fail on the value.
  std::string dumped = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return dumped.size() > 40 ? dumped.substr(0, 40) + "..." : dumped;
}

// The words have to read well after "is" in wrongType: {"power": true} is answered with: power is
// true or false, not "on" or "off". The last return relies on discarded values having been refused
// by parseObject.
const char* typeOf(const Json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "a list";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "true or false";
  if (value.is_null()) return "null";
  return "a number";
}

Error wrongType(std::string_view field, const Json& value, std::string_view want) {
  return Error::New(fmt::format("{} is {}, not {}", field, typeOf(value), want));
}

// Matches the exact lower-case words, so "ON" is refused, unlike the names codeOf takes. On
// success out holds a value, also for "off"; on an error it is left as it was, and an empty
// optional means the setting was not named.
Error onOff(std::string_view field, const Json& value, std::optional<bool>& out) {
  if (!value.is_string()) return wrongType(field, value, "\"on\" or \"off\"");
  const std::string& word = value.get_ref<const std::string&>();
  if (word != "on" && word != "off") {
    return Error::New(fmt::format("{} {} is not \"on\" or \"off\"", field, shown(word)));
  }
  out = word == "on";
  return {};
}

// The names of a coded setting as -o json shows them (modeMap, fanMap),
// each to its code; a name is matched ignoring case.
template <class Names>
Error codeOf(std::string_view field, std::string_view word, const Names& names, std::string& code) {
  // Gathered while searching, so it is the complete list only when the loop ends without a match,
  // which is the one case that uses it.
  std::string choices;
  for (const auto& entry : names) {
    // A variant is neither matched nor listed as a choice. The fan list in discovery.cpp leaves
    // variants out too, so what is offered there is also accepted here.
    if (entry.variant) continue;
    if (text::EqualsIgnoringCase(entry.word, word)) {
      // The name tables differ in the type of their codes, while the request keeps text. The
      // choice has to be made at compile time because std::to_string does not take a string.
      if constexpr (std::is_same_v<std::decay_t<decltype(entry.code)>, std::string>) {
        code = entry.code;
      } else {
        code = std::to_string(entry.code);
      }
      return {};
    }
    if (!choices.empty()) choices += ", ";
    choices += entry.word;
  }
  return Error::New(fmt::format("{} {} is none of {}", field, shown(word), choices));
}

Error temperatureOf(std::string_view field, double degrees, std::string& out) {
  // NaN compares false with both bounds and would pass the range test alone, hence the test for a
  // finite number.
  if (!std::isfinite(degrees) || degrees < kLeastTarget || degrees > kMostTarget) {
    return Error::New(
        fmt::format("{} {} is outside {} to {}", field, degrees, kLeastTarget, kMostTarget));
  }
  out = fmt::format("{}", degrees);
  return {};
}

Error swingOf(std::string_view field, std::string_view word, daikin::FeatureSettings& features) {
  // The position in kSwingNames is the code written, so the order of that array matters. The match
  // is exact, and the names in the error below are a separate text to keep in step.
  for (std::size_t code = 0; code < daikin::kSwingNames.size(); ++code) {
    if (daikin::kSwingNames[code] == word) {
      features.Swing = static_cast<std::int64_t>(code);
      return {};
    }
  }
  return Error::New(
      fmt::format("{} {} is none of off, vertical, horizontal, both", field, shown(word)));
}

Error demandOf(const Json& value, daikin::FeatureSettings& features) {
  // The numbers in this text are written out, while the test below uses the library's constants: a
  // change of those needs a change here.
  const std::string want = "\"off\" or a cap of 40 to 100 percent in steps of 5";
  if (value.is_string()) {
    if (value.get_ref<const std::string&>() != "off") {
      return Error::New("demand " + shownValue(value) + " is not " + want);
    }
    // A cap of 0 stands for "off" in the request.
    features.DemandCap = 0;
    return {};
  }
  // A whole number written as 70.0 is parsed as floating point and refused here; 70 goes on.
  if (!value.is_number_integer() && !value.is_number_unsigned()) {
    return wrongType("demand", value, want);
  }
  // An unsigned value of 2^63 or more turns negative in this conversion, and the lower bound then
  // refuses it.
  auto cap = value.get<std::int64_t>();
  if (cap < daikin::kLeastDemandCap || cap > daikin::kMostDemandCap ||
      cap % daikin::kDemandCapStep != 0) {
    return Error::New(fmt::format("demand {} is not {}", cap, want));
  }
  features.DemandCap = static_cast<int>(cap);
  return {};
}

Error zonesOf(const Json& value, daikin::SwitchRequest& request) {
  if (!value.is_object()) return wrongType("zones", value, "an object of zone names to on or off");
  if (value.empty()) return Error::New("zones names no zone");
  // The count is of distinct names: the JSON object has already merged repeated keys, the last
  // value winning.
  if (value.size() > kMaxZonesInCommand) {
    return Error::New(fmt::format("zones names more than {} zones", kMaxZonesInCommand));
  }
  for (const auto& [name, state] : value.items()) {
    if (name.empty()) return Error::New("zones names a zone with an empty name");
    std::optional<bool> on;
    if (auto err = onOff("zone " + shown(name), state, on)) return err;
    // onOff sets the optional whenever it returns no error, so it can be read without another
    // test.
    request.Zones.push_back({name, *on});
  }
  return {};
}

Error fieldOf(const std::string& field, const Json& value, daikin::SwitchRequest& request) {
  daikin::FeatureSettings& features = request.Features;
  if (field == "power") return onOff(field, value, request.Power);
  if (field == "zones") return zonesOf(value, request);
  if (field == "demand") return demandOf(value, features);
  if (field == "target_temperature") {
    // The JSON form wants a real number: "21.5" in quotes is refused here, while the plain
    // temperature topic parses its text.
    if (!value.is_number()) return wrongType(field, value, "a number");
    return temperatureOf(field, value.get<double>(), request.Temperature);
  }
  for (daikin::SpecialMode mode : daikin::kSpecialModes) {
    if (field == daikin::NameOf(mode)) return onOff(field, value, features.Of(mode));
  }
  // Asked before the type, so that an unknown name is reported as unknown whatever its value is.
  // The last return takes whatever passes here and is neither mode nor fan as swing: a new text
  // setting needs its own branch as well as a place in this test.
  if (field != "mode" && field != "fan" && field != "swing") {
    return Error::New(fmt::format("{} is no setting (the settings: {})", shown(field), kFields));
  }
  if (!value.is_string()) return wrongType(field, value, "a string");
  const std::string& word = value.get_ref<const std::string&>();
  if (field == "mode") return codeOf(field, word, daikin::modeMap, request.Mode);
  if (field == "fan") return codeOf(field, word, daikin::fanMap, request.Fan);
  return swingOf(field, word, features);
}

Error parseObject(std::string_view payload, daikin::SwitchRequest& request) {
  bool tooDeep = false;
  // Depth counts the containers around an element. In {"zones": {"a": "on"}} the key "a" is at
  // depth 2 and passes; in {"zones": {"a": {"b": 1}}} the key "b" is at 3 and sets the flag.
  // Returning false only discards values and raises no error, so the flag has to carry the reason
  // out.
  Json::parser_callback_t depthCheck = [&tooDeep](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxCommandDepth) tooDeep = true;
    return !tooDeep;
  };
  // The last argument turns exceptions off: malformed text comes back as a discarded value.
  Json object = Json::parse(payload, depthCheck, false);
  // Asked before anything else, since what is left after the callback discarded values no longer
  // tells that depth was the cause.
  if (tooDeep) {
    return Error::New(fmt::format("the payload nests deeper than {} levels", kMaxCommandDepth));
  }
  if (object.is_discarded()) return Error::New("the payload is not JSON");
  if (!object.is_object()) return wrongType("the payload", object, "a JSON object");
  if (object.empty()) return Error::New("the payload names no setting");
  // The object keeps its keys sorted, so of several bad settings the first by name is reported,
  // not the first in the payload.
  for (const auto& [field, value] : object.items()) {
    if (auto err = fieldOf(field, value, request)) return err;
  }
  return {};
}

// Reads the bare word or number of a climate topic. The reasons name Home Assistant's own terms
// (fan_mode, preset_mode) rather than the JSON fields.
Error parsePlain(CommandTopic topic, std::string_view word, daikin::SwitchRequest& request) {
  switch (topic) {
    case CommandTopic::kMode:
      if (word == "off") {
        // Only the power is named, so the unit keeps its mode for when it is turned on again.
        request.Power = false;
        return {};
      }
      for (auto [name, code] : kClimateModes) {
        if (word == name) {
          // Choosing a mode here also turns the unit on, because the climate entity has "off" as
          // one of its modes. The "mode" field of the JSON object leaves the power alone.
          request.Power = true;
          request.Mode = std::string(code);
          return {};
        }
      }
      return Error::New("mode " + shown(word) + " is none of off, auto, dry, cool, heat, fan_only");
    case CommandTopic::kTemperature: {
      double degrees = 0;
      std::string text(word);
      char* end = nullptr;
      degrees = std::strtod(text.c_str(), &end);
      // strtod stops at the first character it cannot use, so the end must be that of the whole
      // text. It would also take "inf", "nan", "0x15", "1e1" and leading spaces, which the
      // character list rules out.
      if (text.empty() || end != text.c_str() + text.size() ||
          text.find_first_not_of("0123456789.-+") != std::string::npos) {
        return Error::New("temperature " + shown(word) + " is not a number");
      }
      return temperatureOf("temperature", degrees, request.Temperature);
    }
    case CommandTopic::kFan:
      return codeOf("fan_mode", word, daikin::fanMap, request.Fan);
    case CommandTopic::kSwing:
      return swingOf("swing_mode", word, request.Features);
    case CommandTopic::kPreset:
      // One preset at a time, as Home Assistant shows them: eco is econo
      // alone, boost powerful alone, none neither. A unit without one of
      // them has nothing to stop (the switch leaves that out).
      if (word == "eco" || word == "boost" || word == "none") {
        request.Features.Econo = word == "eco";
        request.Features.Powerful = word == "boost";
        return {};
      }
      return Error::New("preset_mode " + shown(word) + " is none of eco, boost, none");
    case CommandTopic::kSet:
      // ParseCommand sends this topic to parseObject, so the case is here to complete the switch.
      break;
  }
  return Error::New("no such command topic");
}

}  // namespace

Error ParseCommand(CommandTopic topic, std::string_view payload, daikin::SwitchRequest& out) {
  // Comes first because the payload's own words are quoted in the reasons given further on.
  if (!text::IsValidUtf8(payload)) return Error::New("the payload is not UTF-8 text");
  // Filled apart from out, so a payload whose second setting is wrong does not leave the first one
  // behind in the caller's request.
  daikin::SwitchRequest request;
  if (auto err = topic == CommandTopic::kSet ? parseObject(payload, request)
                                             : parsePlain(topic, payload, request)) {
    return err;
  }
  out = std::move(request);
  return {};
}

}  // namespace serve::mqtt

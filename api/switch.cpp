#include "api/switch.hpp"

#include <fmt/format.h>

#include <string_view>

#include "pkg/text/quote.hpp"

namespace daikin {
namespace {

namespace asio = boost::asio;

// The unit's zones that the request names, each with the state asked for,
// and where they stand among the unit's zones.
struct PickedZones {
  std::vector<std::size_t> places;
  std::vector<bool> states;
};

// "\"A\" or \"B\""
std::string quotedNames(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += " or ";
    text += text::Quote(name);
  }
  return text;
}

std::string zonesOf(const Daikin& unit) {
  if (!unit.Zones || unit.Zones->InUse.empty()) return "it has no zones";
  std::string text = "its zones: ";
  for (const Zone& zone : unit.Zones->InUse) {
    if (&zone != &unit.Zones->InUse.front()) text += ", ";
    text += zone.Name;
  }
  return text;
}

// The zones the request names, in the unit's order; a name asked for
// twice takes its last state. A name that names none refuses, unless the
// request passes over such names.
Error pickZones(const Daikin& unit, const SwitchRequest& request, PickedZones& picked,
                std::vector<bool>& named) {
  named.assign(request.Zones.size(), false);
  if (unit.Zones) {
    for (std::size_t place = 0; place < unit.Zones->InUse.size(); ++place) {
      const Zone& zone = unit.Zones->InUse[place];
      std::optional<bool> state;
      for (std::size_t i = 0; i < request.Zones.size(); ++i) {
        if (!zone.Named(request.Zones[i].Name)) continue;
        named[i] = true;
        state = request.Zones[i].On;
      }
      if (!state) continue;
      picked.places.push_back(place);
      picked.states.push_back(*state);
    }
  }
  if (request.IfZoneMissing == ZoneMiss::kSkip) return {};
  std::vector<std::string_view> lacking;
  for (std::size_t i = 0; i < request.Zones.size(); ++i) {
    if (!named[i]) lacking.push_back(request.Zones[i].Name);
  }
  if (lacking.empty()) return {};
  return Error::New(fmt::format("no zone named {} ({})", quotedNames(lacking), zonesOf(unit)));
}

bool writesControl(const SwitchRequest& request) {
  return request.Power || !request.Temperature.empty() || !request.Mode.empty() ||
         !request.Fan.empty() || request.Features.Swing;
}

// The request in the control record, once the unit is known to take what
// it asks besides; `features` keeps what is left to write after it.
asio::awaitable<Error> fit(Daikin& unit, const SwitchRequest& request, FeatureSettings& features) {
  features = request.Features;
  if (writesControl(request)) {
    ControlInfo& control = *unit.ControlInfo;
    if (request.Power) control.Power.value = *request.Power ? 1 : 0;
    if (auto err = control.Apply({request.Temperature, request.Mode, request.Fan})) co_return err;
  }
  if (auto err = co_await unit.FitFeatures(features)) co_return err;
  if (features.Swing) unit.ControlInfo->SetSwing(*features.Swing);
  co_return Error();
}

// The special modes, then demand control, each by a request of its own,
// each into `written` once the unit confirmed it. The first failure ends
// them.
asio::awaitable<Error> writeFollowUps(Daikin& unit, const FeatureSettings& features,
                                      FeatureSettings& written) {
  for (SpecialMode mode : kSpecialModes) {
    std::optional<bool> on = features.Of(mode);
    if (!on) continue;
    if (auto err = co_await unit.SetSpecialMode(mode, *on)) {
      co_return Error::New(
          fmt::format("could not set {} {}: {}", NameOf(mode), *on ? "on" : "off", err));
    }
    written.Of(mode) = on;
  }
  if (!features.DemandCap) co_return Error();
  int cap = *features.DemandCap;
  if (auto err = co_await unit.SetDemandControl(cap)) {
    co_return Error::New(
        fmt::format("could not set demand {}: {}", cap == 0 ? "off" : std::to_string(cap), err));
  }
  written.DemandCap = cap;
  co_return Error();
}

// With two writes, a failure says which one failed.
Error naming(std::string_view write, bool twoWrites, Error err) {
  if (!twoWrites) return err;
  return Error::New(fmt::format("{} write failed: {}", write, err));
}

SwitchResult stopped(SwitchResult result, SwitchStep step, Error err) {
  result.Step = step;
  result.Err = std::move(err);
  return result;
}

}  // namespace

asio::awaitable<SwitchResult> Switch(Daikin& unit, const SwitchRequest& request) {
  SwitchResult result;
  const bool control = writesControl(request);
  const bool zoned = !request.Zones.empty();
  RecordSet reads{
      .Identity = !unit.BasicInfo, .Control = control || request.Features.Any(), .Zones = zoned};
  if (auto err = co_await unit.Read(reads)) co_return stopped(result, SwitchStep::kRead, err);

  PickedZones zones;
  if (zoned) {
    if (auto err = pickZones(unit, request, zones, result.ZonesNamed)) {
      co_return stopped(result, SwitchStep::kRefused, err);
    }
    if (zones.places.empty()) {
      result.LeftAlone = true;
      co_return result;
    }
  }
  FeatureSettings features;
  if (auto err = co_await fit(unit, request, features)) {
    co_return stopped(result, SwitchStep::kRefused, err);
  }

  if (control) {
    if (auto err = co_await unit.SetControlInfo(features.Swing)) {
      co_return stopped(result, SwitchStep::kControl, naming("control", zoned, err));
    }
    result.ControlWritten = true;
  }
  if (auto err = co_await writeFollowUps(unit, features, result.FollowUps)) {
    co_return stopped(result, SwitchStep::kFollowUp, err);
  }
  if (!zoned) co_return result;

  std::vector<Zone>& inUse = unit.Zones->InUse;
  for (std::size_t i = 0; i < zones.places.size(); ++i) {
    inUse[zones.places[i]].On = zones.states[i];
  }
  if (auto err = co_await unit.SetZones()) {
    co_return stopped(result, SwitchStep::kZones, naming("zone", true, err));
  }
  for (std::size_t place : zones.places) result.ZonesWritten.push_back(inUse[place]);
  co_return result;
}

}  // namespace daikin

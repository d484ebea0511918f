#include "cmd/brisko-sim/features.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

namespace sim {
namespace {

constexpr int64_t kPowerfulMinutes = 20;

std::optional<int> numberOf(const std::string* text, int most) {
  if (text == nullptr || text->empty() || text->size() > 3) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size() || value < 0 || value > most) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool Model::TakesLouvre(int code) const {
  if (code == 0) return true;
  return louvre && (code & ~swing_axes) == 0;
}

brisko::Error ParseCaps(std::string_view text, Model& model) {
  struct Key {
    std::string_view name;
    int most;
    void (*set)(Model&, int);
  };
  static constexpr Key kKeys[] = {
      {"s_fdir", 3, [](Model& m, int v) { m.swing_axes = v; }},
      {"en_fdir", 1, [](Model& m, int v) { m.louvre = v == 1; }},
      {"dmnd", 1, [](Model& m, int v) { m.demand_control = v == 1; }},
      {"en_spmode", 7, [](Model& m, int v) { m.special_modes = v; }},
  };
  const brisko::Error refused = brisko::Error::New(
      "want KEY=VALUE pairs joined by \",\": s_fdir 0-3, en_fdir 0 or 1, dmnd 0 or 1, "
      "en_spmode 0-7");
  Model next = model;
  while (!text.empty()) {
    std::string_view pair = text.substr(0, text.find(','));
    text.remove_prefix(std::min(text.size(), pair.size() + 1));
    size_t eq = pair.find('=');
    const Key* key = nullptr;
    for (const Key& known : kKeys) {
      if (eq != std::string_view::npos && pair.substr(0, eq) == known.name) key = &known;
    }
    if (key == nullptr) return refused;
    std::string value(pair.substr(eq + 1));
    auto number = numberOf(&value, key->most);
    if (!number) return refused;
    key->set(next, *number);
  }
  model = next;
  return {};
}

std::string FeatureState::Adv() const {
  std::string adv;
  for (auto [on, code] : {std::pair{powerful, "2"}, {econo, "12"}, {streamer, "13"}}) {
    if (!on) continue;
    if (!adv.empty()) adv += '/';
    adv += code;
  }
  return adv;
}

bool ApplySpecialMode(const Model& model, int power, int64_t minute, const Query& query,
                      FeatureState& state) {
  auto kind = numberOf(FindValue(query, "spmode_kind"), 2);
  auto on = numberOf(FindValue(query, "set_spmode"), 1);
  // daikin-controller switches the streamer with en_streamer alone.
  if (!kind && !on) {
    on = numberOf(FindValue(query, "en_streamer"), 1);
    if (on) kind = 0;
  }
  // Refused by live units: a kind outside 0 to 2, set_spmode without a
  // kind. A unit without special modes has nothing to switch, and one that
  // is off does not start powerful or econo; neither is known to refuse.
  if (!kind || !on) return false;
  if (model.special_modes == 0) return true;
  if (*kind == 0) {
    state.streamer = *on == 1;
    return true;
  }
  if (*on == 1 && power != 1) return true;
  bool& mode = *kind == 1 ? state.powerful : state.econo;
  mode = *on == 1;
  if (mode) {
    // Units run one of the two at a time.
    (*kind == 1 ? state.econo : state.powerful) = false;
    if (*kind == 1) state.powerful_from = minute;
  }
  return true;
}

bool ApplyDemandControl(const Model& model, const Query& query, FeatureState& state) {
  auto enabled = numberOf(FindValue(query, "en_demand"), 1);
  if (!enabled) return false;
  auto mode = numberOf(FindValue(query, "mode"), 2);
  auto cap = numberOf(FindValue(query, "max_pow"), 100);
  bool capped = *enabled == 1;
  if (capped && (!mode || !cap || *cap < 40 || *cap % 5 != 0)) return false;
  // A unit without demand control has none to set; type is taken as sent
  // (clients send type=1, and no unit is known to refuse a write without).
  if (!model.demand_control) return true;
  if (!capped) {
    state.demand = false;
    return true;
  }
  state.demand = true;
  state.demand_mode = *mode;
  state.max_pow = *cap;
  return true;
}

void AdvanceFeatures(int power, int64_t minute, FeatureState& state) {
  if (power != 1) state.powerful = state.econo = false;
  if (state.powerful && minute - state.powerful_from >= kPowerfulMinutes) state.powerful = false;
}

}  // namespace sim

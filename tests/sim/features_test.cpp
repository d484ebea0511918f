// What the simulated unit can set besides power, mode, targets and fan
// (--caps, --louvre), and how it takes and refuses the louvre, the special
// modes and demand control on either interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cmd/brisko-sim/endpoints.hpp"
#include "cmd/brisko-sim/features.hpp"
#include "cmd/brisko-sim/kinds.hpp"

namespace sim {
namespace {

using json = nlohmann::json;

// The unit starts running, in mode 3 with the louvre at 0. The tests build on this: powerful and
// econo need a running unit, and a refused louvre request must leave fan_dir at 0. Empty caps keep
// the defaults of Model, and the model is put in place after construction by SetModel.
Unit makeUnit(const std::string& caps = "", Protocol protocol = Protocol::kClassic,
              bool split = false) {
  ControlSettings settings;
  EXPECT_TRUE(ApplyControl(settings, *ParseQuery("pow=1&mode=3&f_dir=0"), Missing::kKeep));
  Identity identity;
  identity.mac = "409F38D107AC";
  identity.protocol = protocol;
  Unit unit(identity, settings, 42, 14 * 60, true);
  Model model;
  EXPECT_FALSE(ParseCaps(caps, model)) << caps;
  model.split_louvre = split;
  unit.SetModel(model);
  return unit;
}

// The value of key in the reply to a GET of target.
std::string valueOf(Unit& unit, const std::string& target, const std::string& key) {
  // "(none)" tells a missing key from one with an empty value, which adv has when no special mode
  // is on. The value is copied out, as the pointer leads into the local answer.
  Answer answer = Handle(unit, "GET", target);
  const std::string* value = answer.reply.Find(key);
  return value == nullptr ? "(none)" : *value;
}

// Only for replies that carry ret, since the result of Find is dereferenced without a null check.
std::string ret(Unit& unit, const std::string& target, std::string_view method = "GET") {
  return *Handle(unit, method, target).reply.Find("ret");
}

TEST(SimFeatures, CapsAreTheModelReplysKeys) {
  struct Case {
    std::string caps;
    bool taken;
    // The defaults let refused rows leave out the reply values, which are compared only when the
    // caps are taken.
    std::string s_fdir = "", en_fdir = "", dmnd = "", en_spmode = "";
  };
  // Keys left out keep their defaults, a repeated key takes its last value, so "s_fdir=2,s_fdir=0"
  // gives 0, and a trailing comma is allowed. A key that the unit reports but that cannot be set,
  // such as model, is refused.
  const Case cases[] = {
      {"", true, "3", "1", "1", "7"},
      {"s_fdir=1,dmnd=0", true, "1", "1", "0", "7"},
      {"en_fdir=0,en_spmode=5", true, "3", "0", "1", "5"},
      {"s_fdir=2,s_fdir=0", true, "0", "1", "1", "7"},
      {"s_fdir=4", false},
      {"s_fdir=-1", false},
      {"dmnd=2", false},
      {"en_spmode=8", false},
      {"model=0D76", false},
      {"s_fdir", false},
      {"s_fdir=1,", true, "1", "1", "1", "7"},
      {"s_fdir=", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    Model model;
    brisko::Error err = ParseCaps(c.caps, model);
    EXPECT_EQ(!err, c.taken) << err.Message();
    if (err) {
      EXPECT_EQ(model.swing_axes, Model{}.swing_axes) << "a refused --caps changes nothing";
      continue;
    }
    ControlSettings settings;
    Unit unit(Identity{}, settings, 1, 0, true);
    unit.SetModel(model);
    EXPECT_EQ(valueOf(unit, "/aircon/get_model_info", "s_fdir"), c.s_fdir);
    EXPECT_EQ(valueOf(unit, "/aircon/get_model_info", "en_fdir"), c.en_fdir);
    EXPECT_EQ(valueOf(unit, "/aircon/get_model_info", "dmnd"), c.dmnd);
    EXPECT_EQ(valueOf(unit, "/aircon/get_model_info", "en_spmode"), c.en_spmode);
  }
}

// A louvre is taken in the unit's form, and also beyond the model's axes,
// as adapters take it (Home Assistant core issue #179223), or as f_dir on a
// split unit, which no unit is known to refuse; a code outside the form is
// refused.
TEST(SimFeatures, TheLouvreIsTakenInEitherFormAndRefusedOutsideIt) {
  const std::string set = "/aircon/set_control_info?pow=1&mode=3&stemp=24.0&shum=0&";
  struct Case {
    std::string caps;
    bool split;
    std::string louvre;
    std::string ret;
    int fan_dir;
  };
  const Case cases[] = {
      {"", false, "f_dir=3", "OK", 3},           {"s_fdir=1", false, "f_dir=1", "OK", 1},
      {"s_fdir=1", false, "f_dir=3", "OK", 3},   {"s_fdir=2", false, "f_dir=1", "OK", 1},
      {"en_fdir=0", false, "f_dir=2", "OK", 2},  {"en_fdir=0", false, "f_dir=0", "OK", 0},
      {"", false, "f_dir=4", "PARAM NG", 0},     {"", true, "f_dir_ud=S&f_dir_lr=S", "OK", 3},
      {"", true, "f_dir_lr=S", "OK", 2},         {"", true, "f_dir=3", "OK", 3},
      {"s_fdir=2", true, "f_dir_ud=S", "OK", 1}, {"", true, "f_dir_ud=1", "PARAM NG", 0},
      {"", true, "f_dir_lr=s", "PARAM NG", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps + " " + c.louvre);
    Unit unit = makeUnit(c.caps, Protocol::kClassic, c.split);
    EXPECT_EQ(ret(unit, set + c.louvre), c.ret);
    EXPECT_EQ(unit.settings().Current().fan_dir, c.fan_dir);
  }

  // A split unit reports its halves, and their memories, in place of f_dir.
  Unit split = makeUnit("", Protocol::kClassic, true);
  ASSERT_EQ(ret(split, set + "f_dir_ud=S&f_dir_lr=0"), "OK");
  ASSERT_EQ(
      ret(split, "/aircon/set_control_info?pow=1&mode=4&stemp=22.0&shum=0&f_dir_ud=0&f_dir_lr=S"),
      "OK");
  EXPECT_EQ(valueOf(split, "/aircon/get_control_info", "f_dir"), "(none)");
  EXPECT_EQ(valueOf(split, "/aircon/get_control_info", "f_dir_ud"), "0");
  EXPECT_EQ(valueOf(split, "/aircon/get_control_info", "f_dir_lr"), "S");
  EXPECT_EQ(valueOf(split, "/aircon/get_control_info", "ndfd3"), "S0");
  EXPECT_EQ(valueOf(split, "/aircon/get_control_info", "ndfd4"), "0S");
}

TEST(SimFeatures, SpecialModesAsAUnitTakesThem) {
  const std::string mode = "/aircon/set_special_mode?";
  Unit unit = makeUnit();
  EXPECT_EQ(valueOf(unit, "/aircon/get_control_info", "adv"), "");
  struct Step {
    std::string query;
    std::string ret, adv;
  };
  const Step steps[] = {
      {"spmode_kind=1&set_spmode=1", "OK", "2"},
      {"spmode_kind=0&set_spmode=1", "OK", "2/13"},
      // One of powerful and econo at a time.
      {"spmode_kind=2&set_spmode=1", "OK", "12/13"},
      {"spmode_kind=1&set_spmode=0", "OK", "12/13"},
      {"spmode_kind=0&set_spmode=0", "OK", "12"},
      // daikin-controller's form of the streamer's request.
      {"en_streamer=1", "OK", "12/13"},
      {"en_streamer=0", "OK", "12"},
      {"en_streamer=2", "PARAM NG", "12"},
      {"spmode_kind=3&set_spmode=1", "PARAM NG", "12"},
      {"spmode_kind=1&set_spmode=2", "PARAM NG", "12"},
      {"spmode_kind=1", "PARAM NG", "12"},
      {"set_spmode=1", "PARAM NG", "12"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.query);
    Answer answer = Handle(unit, "GET", mode + step.query);
    EXPECT_EQ(*answer.reply.Find("ret"), step.ret);
    if (step.ret == "OK") {
      EXPECT_EQ(*answer.reply.Find("adv"), step.adv);
    }
    EXPECT_EQ(valueOf(unit, "/aircon/get_control_info", "adv"), step.adv);
  }
  // By POST too, as daikin-controller sends it, unless the unit takes GET
  // alone.
  EXPECT_EQ(ret(unit, mode + "spmode_kind=0&set_spmode=1", "POST"), "OK");
  EXPECT_EQ(valueOf(unit, "/aircon/get_control_info", "adv"), "12/13");
  Unit getOnly = makeUnit();
  Model model = getOnly.model();
  model.get_only = true;
  getOnly.SetModel(model);
  EXPECT_EQ(ret(getOnly, mode + "spmode_kind=0&set_spmode=1", "POST"), "PARAM NG");
  EXPECT_EQ(valueOf(getOnly, "/aircon/get_control_info", "adv"), "");
  ASSERT_EQ(ret(unit, mode + "spmode_kind=0&set_spmode=0"), "OK");

  // Switching off ends powerful and econo; while the unit is off they are
  // taken and do not start, and streamer starts.
  ASSERT_EQ(ret(unit, "/aircon/set_control_info?pow=0&mode=3&stemp=24.0&shum=0"), "OK");
  unit.AdvanceTo(std::chrono::minutes(unit.Minute() + 1));
  EXPECT_EQ(valueOf(unit, "/aircon/get_control_info", "adv"), "");
  EXPECT_EQ(ret(unit, mode + "spmode_kind=1&set_spmode=1"), "OK");
  EXPECT_EQ(ret(unit, mode + "spmode_kind=2&set_spmode=1"), "OK");
  EXPECT_EQ(valueOf(unit, "/aircon/get_control_info", "adv"), "");
  EXPECT_EQ(ret(unit, mode + "spmode_kind=0&set_spmode=1"), "OK");

  // Powerful ends by itself after 20 minutes.
  ASSERT_EQ(ret(unit, "/aircon/set_control_info?pow=1&mode=3&stemp=24.0&shum=0"), "OK");
  ASSERT_EQ(ret(unit, mode + "spmode_kind=1&set_spmode=1"), "OK");
  unit.AdvanceTo(std::chrono::minutes(unit.Minute() + 19));
  EXPECT_EQ(valueOf(unit, "/aircon/get_control_info", "adv"), "2/13");
  unit.AdvanceTo(std::chrono::minutes(unit.Minute() + 1));
  EXPECT_EQ(valueOf(unit, "/aircon/get_control_info", "adv"), "13");

  // A unit without special modes has nothing to switch.
  Unit none = makeUnit("en_spmode=0");
  EXPECT_EQ(ret(none, mode + "spmode_kind=0&set_spmode=1"), "OK");
  EXPECT_EQ(ret(none, mode + "spmode_kind=1&set_spmode=1"), "OK");
  EXPECT_EQ(valueOf(none, "/aircon/get_control_info", "adv"), "");
  EXPECT_EQ(ret(none, mode + "spmode_kind=3&set_spmode=1"), "PARAM NG");
}

TEST(SimFeatures, DemandControlAsAUnitTakesIt) {
  const std::string set = "/aircon/set_demand_control?";
  struct Case {
    std::string caps, query;
    std::string ret, en_demand, max_pow;
  };
  const Case cases[] = {
      {"", "en_demand=1&mode=0&type=1&max_pow=60", "OK", "1", "60"},
      {"", "lpw=&en_demand=1&mode=2&type=1&max_pow=100", "OK", "1", "100"},
      {"", "en_demand=1&mode=0&type=1&max_pow=40", "OK", "1", "40"},
      {"", "en_demand=0", "OK", "0", "100"},
      {"", "en_demand=1&mode=0&type=1&max_pow=35", "PARAM NG", "0", "100"},
      {"", "en_demand=1&mode=0&type=1&max_pow=105", "PARAM NG", "0", "100"},
      {"", "en_demand=1&mode=0&type=1&max_pow=42", "PARAM NG", "0", "100"},
      // Without type, which no unit is known to refuse.
      {"", "en_demand=1&mode=0&max_pow=60", "OK", "1", "60"},
      {"", "en_demand=1&mode=3&type=1&max_pow=60", "PARAM NG", "0", "100"},
      {"", "en_demand=1&type=1&max_pow=60", "PARAM NG", "0", "100"},
      {"", "en_demand=2", "PARAM NG", "0", "100"},
      // A unit without demand control has none to set.
      {"dmnd=0", "en_demand=1&mode=0&type=1&max_pow=60", "OK", "0", "100"},
      {"dmnd=0", "en_demand=0", "OK", "0", "100"},
      {"dmnd=0", "en_demand=1&mode=0&type=1&max_pow=42", "PARAM NG", "0", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps + " " + c.query);
    Unit unit = makeUnit(c.caps);
    EXPECT_EQ(ret(unit, set + c.query), c.ret);
    EXPECT_EQ(valueOf(unit, "/aircon/get_demand_control", "en_demand"), c.en_demand);
    EXPECT_EQ(valueOf(unit, "/aircon/get_demand_control", "max_pow"), c.max_pow);
    EXPECT_EQ(valueOf(unit, "/aircon/get_control_info", "en_demand"), c.en_demand);
  }
}

// A JSON unit shows what it has as the leaves of its trees; a write to a
// leaf it has not is left alone.
json multireq(Unit& unit, const json& request, std::vector<std::string>* notes = nullptr) {
  // The request is sent as a list of one, which is why the caller's response is the first in the
  // answer.
  Answer answer = Handle(unit, "POST", "/dsiot/multireq", json{{"requests", {request}}}.dump());
  if (notes != nullptr) *notes = answer.notes;
  // An answer without a body is parsed as null. Indexing a null json value gives null again
  // instead of throwing, so the caller's comparison fails and shows what was wrong.
  return json::parse(answer.body.value_or("null"))["responses"][0];
}

constexpr const char* kIndoor = "/dsiot/edge/adr_0100.dgc_status";
constexpr const char* kOutdoor = "/dsiot/edge/adr_0200.dgc_status";

// Writes "branch/leaf" values into the tree of the indoor unit (e_1002) or
// the outdoor one (e_1003).
json writeLeaves(Unit& unit, const std::vector<std::pair<std::string, std::string>>& leaves,
                 std::vector<std::string>* notes = nullptr, const std::string& to = kIndoor) {
  json units = json::array();
  for (const auto& [path, value] : leaves) {
    std::string branch = path.substr(0, path.find('/'));
    std::string leaf = path.substr(path.find('/') + 1);
    units.push_back({{"pn", branch}, {"pch", {{{"pn", leaf}, {"pv", value}}}}});
  }
  std::string root = to == kIndoor ? "e_1002" : "e_1003";
  json tree = {{"pn", "dgc_status"}, {"pch", {{{"pn", root}, {"pch", units}}}}};
  return multireq(unit, {{"op", 3}, {"pc", tree}, {"to", to}}, notes);
}

std::vector<std::string> leafNames(Unit& unit, const std::string& branch,
                                   const std::string& from = kIndoor) {
  json tree = multireq(unit, {{"op", 2}, {"to", from}});
  std::vector<std::string> names;
  for (const json& node : tree["pc"]["pch"][0]["pch"]) {
    if (node["pn"] != branch) continue;
    for (const json& leaf : node["pch"]) names.push_back(leaf["pn"]);
  }
  return names;
}

Unit withPowerfulIndoor(Unit unit) {
  Model model = unit.model();
  model.powerful_indoor = true;
  unit.SetModel(model);
  return unit;
}

// Powerful is the outdoor unit's leaf, as pydaikin reads and writes it,
// or with --powerful-leaf indoor the indoor unit's; econo the indoor's.
TEST(SimFeatures, AJsonUnitsTreeHoldsWhatItCanSet) {
  Unit all = makeUnit("", Protocol::kDsiot);
  std::vector<std::string> cool = leafNames(all, "e_3001");
  EXPECT_NE(std::find(cool.begin(), cool.end(), "p_05"), cool.end());
  EXPECT_NE(std::find(cool.begin(), cool.end(), "p_06"), cool.end());
  EXPECT_TRUE(leafNames(all, "e_3002").empty());
  EXPECT_EQ(leafNames(all, "e_3002", kOutdoor), std::vector<std::string>{"p_44"});
  EXPECT_EQ(leafNames(all, "e_3003"), std::vector<std::string>{"p_24"});

  Unit indoor = withPowerfulIndoor(makeUnit("", Protocol::kDsiot));
  EXPECT_EQ(leafNames(indoor, "e_3002"), std::vector<std::string>{"p_44"});
  EXPECT_TRUE(leafNames(indoor, "e_3002", kOutdoor).empty());

  Unit vertical = makeUnit("s_fdir=1,en_spmode=0", Protocol::kDsiot);
  std::vector<std::string> names = leafNames(vertical, "e_3001");
  EXPECT_NE(std::find(names.begin(), names.end(), "p_05"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "p_06"), names.end());
  EXPECT_TRUE(leafNames(vertical, "e_3002", kOutdoor).empty());
  EXPECT_TRUE(leafNames(vertical, "e_3003").empty());
  const ControlSettings before = vertical.settings();
  EXPECT_EQ(writeLeaves(vertical, {{"e_3001/p_06", "0F0000"}})["rsc"], 2004);
  EXPECT_EQ(writeLeaves(vertical, {{"e_3003/p_24", "01"}})["rsc"], 2004);
  EXPECT_EQ(vertical.settings(), before);
  EXPECT_FALSE(vertical.features().econo);
  EXPECT_EQ(writeLeaves(vertical, {{"e_3001/p_06", "0F"}})["rsc"], 4000);
  EXPECT_EQ(writeLeaves(vertical, {{"e_3001/p_05", "0F000000"}})["rsc"], 2004);
  EXPECT_EQ(vertical.settings().Current().fan_dir, 1);
}

TEST(SimFeatures, AJsonUnitTakesEconoAndPowerfulAsAClassicOne) {
  Unit unit = makeUnit("", Protocol::kDsiot);
  std::vector<std::string> notes;
  EXPECT_EQ(writeLeaves(unit, {{"e_3003/p_24", "01"}}, &notes)["rsc"], 2004);
  EXPECT_EQ(notes, std::vector<std::string>{
                       "write /dsiot/edge/adr_0100.dgc_status e_1002/e_3003/p_24=01 -> 2004"});
  EXPECT_TRUE(unit.features().econo);
  // Where pydaikin writes it; the indoor leaf is none of this unit's.
  EXPECT_EQ(writeLeaves(unit, {{"e_3002/p_44", "01"}})["rsc"], 2004);
  EXPECT_FALSE(unit.features().powerful);
  EXPECT_EQ(writeLeaves(unit, {{"e_3002/p_44", "01"}}, &notes, kOutdoor)["rsc"], 2004);
  EXPECT_EQ(notes, std::vector<std::string>{
                       "write /dsiot/edge/adr_0200.dgc_status e_1003/e_3002/p_44=01 -> 2004"});
  EXPECT_TRUE(unit.features().powerful);
  EXPECT_FALSE(unit.features().econo);
  EXPECT_EQ(writeLeaves(unit, {{"e_3002/p_44", "1"}}, nullptr, kOutdoor)["rsc"], 4000);

  Unit indoor = withPowerfulIndoor(makeUnit("", Protocol::kDsiot));
  EXPECT_EQ(writeLeaves(indoor, {{"e_3002/p_44", "01"}}, nullptr, kOutdoor)["rsc"], 2004);
  EXPECT_FALSE(indoor.features().powerful);
  EXPECT_EQ(writeLeaves(indoor, {{"e_3002/p_44", "01"}})["rsc"], 2004);
  EXPECT_TRUE(indoor.features().powerful);

  // Switched off in the same write: econo does not start.
  EXPECT_EQ(writeLeaves(unit, {{"e_A002/p_01", "00"}, {"e_3003/p_24", "01"}})["rsc"], 2004);
  EXPECT_EQ(unit.settings().power, 0);
  EXPECT_FALSE(unit.features().econo);
}

}  // namespace
}  // namespace sim

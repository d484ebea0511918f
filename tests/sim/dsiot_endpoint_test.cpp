#include "cmd/brisko-sim/dsiot_endpoint.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cmd/brisko-sim/energy_record.hpp"
#include "cmd/brisko-sim/faults.hpp"
#include "cmd/brisko-sim/kinds.hpp"

namespace sim {
namespace {

using json = nlohmann::json;

Unit makeUnit(const std::string& state = "") {
  ControlSettings settings;
  if (!state.empty()) {
    EXPECT_TRUE(ApplyControl(settings, *ParseQuery(state), Missing::kKeep)) << state;
  }
  Identity identity;
  identity.mac = "409F38D107AC";
  identity.protocol = Protocol::kDsiot;
  return Unit(identity, settings, 42, 14 * 60, true);
}

json post(Unit& unit, const json& requests) {
  Answer answer = Handle(unit, "POST", "/dsiot/multireq", json{{"requests", requests}}.dump());
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.content_type, "application/json");
  EXPECT_TRUE(answer.body);
  return json::parse(answer.body.value_or("null"));
}

json read(Unit& unit, const std::string& path) {
  return post(unit, {{{"op", 2}, {"to", path}}})["responses"][0];
}

// The value under the names, children looked up by "pn".
json valueAt(const json& answer, std::initializer_list<std::string> names) {
  const json* node = &answer["pc"];
  for (const std::string& name : names) {
    const json* next = nullptr;
    for (const json& child : (*node)["pch"]) {
      if (child["pn"] == name) next = &child;
    }
    if (next == nullptr) return "missing " + name;
    node = next;
  }
  return (*node)["pv"];
}

json write(Unit& unit, const std::vector<std::pair<std::string, std::string>>& settings) {
  json modes = json::array();
  json power = json::array();
  for (const auto& [name, value] : settings) {
    (name == "power" ? power : modes)
        .push_back({{"pn", name == "power" ? "p_01" : name}, {"pv", value}});
  }
  json e1002 = json::array();
  if (!power.empty()) e1002.push_back({{"pn", "e_A002"}, {"pch", power}});
  if (!modes.empty()) e1002.push_back({{"pn", "e_3001"}, {"pch", modes}});
  json tree = {{"pn", "dgc_status"}, {"pch", {{{"pn", "e_1002"}, {"pch", e1002}}}}};
  return post(unit, {{{"op", 3}, {"pc", tree}, {"to", "/dsiot/edge/adr_0100.dgc_status"}}});
}

TEST(DsiotEndpoint, ServesOnlyItsJsonInterface) {
  Unit unit = makeUnit();
  for (const char* path : {"/common/basic_info", "/aircon/get_control_info", "/x"}) {
    SCOPED_TRACE(path);
    Answer answer = Handle(unit, "GET", path);
    EXPECT_EQ(answer.status, 404u);
    EXPECT_EQ(answer.body, "");
  }
  EXPECT_EQ(Handle(unit, "GET", "/dsiot/multireq").status, 405u);
  for (const char* body : {"", "{", "[]", R"({"requests":{}})", "\xff"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(Handle(unit, "POST", "/dsiot/multireq", body).status, 400u);
  }
}

TEST(DsiotEndpoint, AnswersEachReadWithItsTree) {
  Unit unit = makeUnit("pow=1&mode=4&stemp=23.0&f_rate=B&f_dir=1");
  json answers = post(unit, {{{"op", 2}, {"to", "/dsiot/edge.adp_i"}},
                             {{"op", 2}, {"to", "/dsiot/edge/adr_0100.dgc_status?filter=pv,pt,md"}},
                             {{"op", 2}, {"to", "/dsiot/edge/adr_0100.i_power.today"}},
                             {{"op", 9}, {"to", "/dsiot/edge.adp_i"}}})["responses"];
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0]["fr"], "/dsiot/edge.adp_i");
  EXPECT_EQ(answers[0]["rsc"], 2000);
  EXPECT_EQ(valueAt(answers[0], {"ver"}), "1_14_88");
  EXPECT_EQ(valueAt(answers[0], {"mac"}), "409F38D107AC");
  EXPECT_EQ(answers[1]["fr"], "/dsiot/edge/adr_0100.dgc_status");
  EXPECT_EQ(valueAt(answers[1], {"e_1002", "e_A002", "p_01"}), "01");
  EXPECT_EQ(valueAt(answers[1], {"e_1002", "e_3001", "p_01"}), "0100");
  EXPECT_EQ(valueAt(answers[1], {"e_1002", "e_3001", "p_03"}), "2E");
  EXPECT_EQ(valueAt(answers[1], {"e_1002", "e_3001", "p_0A"}), "0B00");
  EXPECT_EQ(valueAt(answers[1], {"e_1002", "e_3001", "p_07"}), "0F000000");
  EXPECT_EQ(valueAt(answers[1], {"e_1002", "e_3001", "p_08"}), "000000");
  EXPECT_EQ(valueAt(answers[1], {"e_1002", "e_3001", "p_02"}), "30");
  EXPECT_EQ(answers[2], (json{{"fr", "/dsiot/edge/adr_0100.i_power.today"}, {"rsc", 4041}}));
  EXPECT_EQ(answers[3]["rsc"], 4000);

  EXPECT_EQ(valueAt(read(unit, "/dsiot/edge.adp_d"), {"name"}), "Living room");
  EXPECT_EQ(valueAt(read(unit, "/dsiot/edge.dev_i"), {"type"}), "RA");
  json week = read(unit, "/dsiot/edge/adr_0100.i_power.week_power");
  EXPECT_EQ(valueAt(week, {"datas"}).size(), 7u);
  EXPECT_EQ(valueAt(week, {"datas2"}).size(), 7u);
}

// What a read gets of each property: the kind of every node, and with md
// what each value may be, as real units give them.
TEST(DsiotEndpoint, ReadsGetTheFieldsTheFilterNames) {
  Unit unit = makeUnit("pow=1&mode=3&stemp=24.0");
  auto powerLeaf = [&](const std::string& query) {
    json answer = read(unit, "/dsiot/edge/adr_0100.dgc_status" + query);
    EXPECT_EQ(answer["fr"], "/dsiot/edge/adr_0100.dgc_status");
    return answer["pc"]["pch"][0]["pch"][0]["pch"][0];
  };
  const json power = {{"pn", "p_01"}, {"pt", 2}, {"pv", "01"}};
  const json meta = {{"pt", "b"}, {"st", 1}, {"mi", "00"}, {"mx", "01"}};
  EXPECT_EQ(powerLeaf(""), power);
  json all = power;
  all["md"] = meta;
  EXPECT_EQ(powerLeaf("?filter=pv,pt,md"), all);
  EXPECT_EQ(powerLeaf("?filter=pv"), (json{{"pn", "p_01"}, {"pv", "01"}}));
  EXPECT_EQ(powerLeaf("?filter=md,pt"), (json{{"pn", "p_01"}, {"pt", 2}, {"md", meta}}));
  EXPECT_EQ(powerLeaf("?filter="), (json{{"pn", "p_01"}}));
  EXPECT_EQ(powerLeaf("?filter=%"), power);

  json tree = read(unit, "/dsiot/edge/adr_0100.dgc_status?filter=pt,md")["pc"];
  EXPECT_EQ(tree["pt"], 1);
  const json& modes = tree["pch"][0]["pch"][1];
  EXPECT_EQ(modes["pt"], 1);
  for (const json& leaf : modes["pch"]) {
    SCOPED_TRACE(leaf.dump());
    EXPECT_EQ(leaf["pt"], 2);
    EXPECT_EQ(leaf["md"]["pt"], "b");
  }
  // Cool takes 18 to 32 degrees, in half degrees.
  EXPECT_EQ(valueAt(read(unit, "/dsiot/edge/adr_0100.dgc_status?filter=pv,pt,md"),
                    {"e_1002", "e_3001", "p_02"}),
            "30");
  json cool;
  for (const json& leaf : modes["pch"]) {
    if (leaf["pn"] == "p_02") cool = leaf["md"];
  }
  EXPECT_EQ(cool, (json{{"pt", "b"}, {"st", 245}, {"mi", "24"}, {"mx", "40"}}));
  for (const json& reading : tree["pch"][0]["pch"][2]["pch"]) EXPECT_EQ(reading["pt"], 3);
}

// The week and the year as pydaikin reads them: today's minutes on, the
// week's Wh oldest first, cooling apart, the months in kWh.
TEST(DsiotEndpoint, EnergyAsPydaikinReadsIt) {
  Unit unit = makeUnit();
  json week = read(unit, "/dsiot/edge/adr_0100.i_power.week_power?filter=pv,pt,md");
  EXPECT_EQ(valueAt(week, {"today_runtime"}), std::to_string(unit.climate().RuntimeMinutesToday()));
  json all = valueAt(week, {"datas"});
  json cooling = valueAt(week, {"datas2"});
  ASSERT_EQ(all.size(), 7u);
  ASSERT_EQ(cooling.size(), 7u);
  EXPECT_EQ(all[6], EnergyOfDay(unit, 0).Total() * 100);
  EXPECT_EQ(cooling[6], EnergyOfDay(unit, 0).cool * 100);
  EXPECT_EQ(all[0], EnergyOfDay(unit, 6).Total() * 100);

  json year = read(unit, "/dsiot/edge/adr_0100.i_power.year_power");
  EXPECT_EQ(valueAt(year, {"previous_year"}).size(), 12u);
  // The unit's clock starts on a day of June.
  EXPECT_EQ(valueAt(year, {"this_year"}).size(), 6u);
}

TEST(DsiotEndpoint, ReportsNoOutsideTemperatureWhileOff) {
  Unit on = makeUnit("pow=1");
  EXPECT_TRUE(valueAt(read(on, "/dsiot/edge/adr_0200.dgc_status"), {"e_1003", "e_A00D", "p_01"})
                  .is_string());
  Unit off = makeUnit("pow=0");
  EXPECT_TRUE(valueAt(read(off, "/dsiot/edge/adr_0200.dgc_status"), {"e_1003", "e_A00D", "p_01"})
                  .is_null());
}

TEST(DsiotEndpoint, WritesChangeTheStateOrNothing) {
  Unit unit = makeUnit("pow=0&mode=3&stemp=24.0");
  EXPECT_EQ(write(unit, {{"power", "01"}, {"p_01", "0100"}, {"p_03", "2e"}, {"p_0A", "0300"}}),
            json::parse(R"({"responses":[{"fr":"/dsiot/edge/adr_0100.dgc_status","rsc":2004}]})"));
  EXPECT_EQ(unit.settings().power, 1);
  EXPECT_EQ(unit.settings().mode, kModeHeat);
  EXPECT_EQ(unit.settings().Current().temp_tenths, 230);
  EXPECT_EQ(unit.settings().Current().fan, "3");
  EXPECT_EQ(unit.settings().memory[kModeCool].temp_tenths, 240);

  const ControlSettings before = unit.settings();
  const std::vector<std::vector<std::pair<std::string, std::string>>> refused = {
      {{"power", "02"}},
      {{"p_01", "0400"}},
      {{"p_02", "41"}},  // cool is 18 to 32 degrees
      {{"p_03", "13"}},  // heat is 10 to 31 degrees
      {{"p_03", "2e0"}},
      {{"p_27", "0300"}},                   // dehumidifying, the fan is the unit's
      {{"power", "00"}, {"p_09", "0900"}},  // all or nothing
      {{"power", "00"}, {"p_05", "0F00"}},
  };
  for (const auto& settings : refused) {
    SCOPED_TRACE(settings.front().first + "=" + settings.front().second);
    EXPECT_EQ(write(unit, settings)["responses"][0]["rsc"], 4000);
    EXPECT_EQ(unit.settings(), before);
  }
  // A leaf the unit does not have is left alone, as no unit is known to
  // refuse one.
  EXPECT_EQ(write(unit, {{"p_1F", "00"}})["responses"][0]["rsc"], 2004);
  EXPECT_EQ(unit.settings(), before);

  // A louvre takes three or four bytes on either leaf: 0F swings, any other
  // first byte stands still, at the position it names, which it reads back
  // (pydaikin's "down" is 17000000).
  struct Louvre {
    std::string leaf, value;
    int fan_dir;
    std::string vertical, horizontal;  // as read back
  };
  const Louvre louvres[] = {
      {"p_05", "0F000000", 1, "0F000000", "000000"}, {"p_05", "0F0000", 1, "0F000000", "000000"},
      {"p_05", "000000", 0, "00000000", "000000"},   {"p_06", "0f0000", 2, "00000000", "0F0000"},
      {"p_06", "0F000000", 2, "00000000", "0F0000"}, {"p_06", "00000000", 0, "00000000", "000000"},
      {"p_05", "17000000", 0, "17000000", "000000"}, {"p_05", "10000000", 0, "10000000", "000000"},
      {"p_05", "0F0001", 1, "0F000000", "000000"},   {"p_06", "FF0000", 0, "00000000", "FF0000"},
  };
  for (const auto& l : louvres) {
    SCOPED_TRACE(l.leaf + "=" + l.value);
    Unit cooling = makeUnit("pow=1&mode=3&f_dir=0");
    EXPECT_EQ(write(cooling, {{l.leaf, l.value}})["responses"][0]["rsc"], 2004);
    EXPECT_EQ(cooling.settings().Current().fan_dir, l.fan_dir);
    json tree = read(cooling, "/dsiot/edge/adr_0100.dgc_status");
    EXPECT_EQ(valueAt(tree, {"e_1002", "e_3001", "p_05"}), l.vertical);
    EXPECT_EQ(valueAt(tree, {"e_1002", "e_3001", "p_06"}), l.horizontal);
  }
  for (const char* code : {"0F00", "0F00000000", "GG0000", "0F 000"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(write(unit, {{"p_05", code}})["responses"][0]["rsc"], 4000);
    EXPECT_EQ(unit.settings(), before);
  }

  // A path the unit does not have, as a live unit answers it.
  json elsewhere = {
      {"op", 3}, {"pc", {{"pn", "adp_d"}, {"pch", json::array()}}}, {"to", "/dsiot/edge.adp_d"}};
  EXPECT_EQ(post(unit, json::array({elsewhere}))["responses"][0]["rsc"], 4041);
}

// pydaikin's own sample write: cool at 26 degrees, fan auto, both louvres
// swinging, each given in three bytes.
TEST(DsiotEndpoint, TakesPydaikinsWrite) {
  Unit unit = makeUnit("pow=0&mode=4&f_dir=0");
  EXPECT_EQ(write(unit, {{"power", "01"},
                         {"p_01", "0200"},
                         {"p_02", "34"},
                         {"p_09", "0A00"},
                         {"p_05", "0F0000"},
                         {"p_06", "0F0000"}})["responses"][0]["rsc"],
            2004);
  EXPECT_EQ(unit.settings().power, 1);
  EXPECT_EQ(unit.settings().mode, kModeCool);
  EXPECT_EQ(unit.settings().Current(), (ModeMemory{260, 0, "A", 3}));
}

TEST(DsiotEndpoint, RefusesMoreRequestsThanClientsSend) {
  Unit unit = makeUnit();
  json requests = json::array();
  for (int i = 0; i < 32; ++i) requests.push_back({{"op", 2}, {"to", "/dsiot/edge.adp_i"}});
  EXPECT_EQ(post(unit, requests)["responses"].size(), 32u);
  requests.push_back({{"op", 2}, {"to", "/dsiot/edge.adp_i"}});
  Answer answer = Handle(unit, "POST", "/dsiot/multireq", json{{"requests", requests}}.dump());
  EXPECT_EQ(answer.status, 400u);
}

TEST(DsiotEndpoint, AnswersDiscoveryAsAnAdapterOfTheNewerFirmware) {
  Unit unit = makeUnit();
  std::string text = DiscoveryReply(unit).Text();
  EXPECT_TRUE(text.starts_with("ret=OK,type=GPF,cdev=RA,protocol=DGC,")) << text;
  EXPECT_NE(text.find(",ver=1_14_88,"), std::string::npos) << text;
  EXPECT_NE(text.find(",mac=409F38D107AC,"), std::string::npos) << text;
}

TEST(DsiotEndpoint, RetFaultsSetTheResultCodes) {
  Unit unit = makeUnit();
  Answer answer = Handle(unit, "POST", "/dsiot/multireq",
                         R"({"requests":[{"op":2,"to":"/x"},{"op":2,"to":"/y"}]})");
  FaultSet number;
  number.ret = "5000";
  EXPECT_EQ(Shape(answer, number).body,
            R"({"responses":[{"fr":"/x","rsc":5000},{"fr":"/y","rsc":5000}]})");
  FaultSet text;
  text.ret = "NG";
  EXPECT_EQ(Shape(answer, text).body,
            R"({"responses":[{"fr":"/x","rsc":"NG"},{"fr":"/y","rsc":"NG"}]})");
  FaultSet none;
  none.no_ret = true;
  none.status = 500;
  Response shaped = Shape(answer, none);
  EXPECT_EQ(shaped.status, 500u);
  EXPECT_EQ(shaped.body, R"({"responses":[{"fr":"/x"},{"fr":"/y"}]})");
}

}  // namespace
}  // namespace sim

#include "cmd/brisko-sim/dsiot_endpoint.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cmd/brisko-sim/faults.hpp"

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
      {{"p_27", "0300"}},  // dehumidifying, the fan is the unit's
      {{"p_05", "0F00"}},
      {{"p_1F", "00"}},
      {{"power", "00"}, {"p_09", "0900"}},  // all or nothing
  };
  for (const auto& settings : refused) {
    SCOPED_TRACE(settings.front().first + "=" + settings.front().second);
    EXPECT_EQ(write(unit, settings)["responses"][0]["rsc"], 4000);
    EXPECT_EQ(unit.settings(), before);
  }
  json elsewhere = {
      {"op", 3}, {"pc", {{"pn", "adp_d"}, {"pch", json::array()}}}, {"to", "/dsiot/edge.adp_d"}};
  EXPECT_EQ(post(unit, json::array({elsewhere}))["responses"][0]["rsc"], 4000);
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

// The settings of a switch besides power, mode, temperature and fan (louvre
// swing, special modes, demand control) against simulated units of each
// form: what each option sends, what the unit then holds, and the
// refusals before and after the switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"
#include "tests/support/http_client.hpp"
#include "tests/support/output_checks.hpp"
#include "tests/support/with_address.hpp"

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kCoolOff = "pow=0&mode=3&stemp=24.0&shum=0&f_rate=A&f_dir=0";

// The requests that write, or read what the unit can set, as the simulator
// logged them: the classic request lines and the leaves of each JSON write.
Lines writes(const Lines& requests) {
  Lines out;
  for (const std::string& line : requests) {
    for (const char* mark : {"/aircon/set_", "/aircon/get_model_info", "write "}) {
      if (line.find(mark) != std::string::npos) {
        out.push_back(line);
        break;
      }
    }
  }
  return out;
}

std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1"; }
const std::string kModel = get("/aircon/get_model_info");
std::string control(const std::string& query) { return get("/aircon/set_control_info?" + query); }
std::string special(int kind, int on) {
  return get("/aircon/set_special_mode?spmode_kind=" + std::to_string(kind) +
             "&set_spmode=" + std::to_string(on));
}
std::string demand(const std::string& query) { return get("/aircon/set_demand_control?" + query); }
std::string leaves(const std::string& written) {
  return "write /dsiot/edge/adr_0100.dgc_status " + written + " -> 2004";
}
std::string outdoorLeaves(const std::string& written) {
  return "write /dsiot/edge/adr_0200.dgc_status " + written + " -> 2004";
}

// What the simulated unit answers on one of its classic paths.
std::string unitReply(const Sim& sim, const std::string& target) {
  auto port = static_cast<uint16_t>(std::stoi(sim.address().substr(sim.address().rfind(':') + 1)));
  support::HttpClient client(port);
  auto response = client.Get(target);
  return response ? response->body : "";
}

// A unit that cools and is switched off, with more of the simulator's
// options.
Lines coolingUnit(const Lines& more = {}) {
  Lines options = {"--state", kCoolOff};
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

support::ProcessResult switchOn(const Sim& sim, const Lines& options, const TempDir& dir) {
  Lines args = {"on", "-q", "-a", sim.address()};
  args.insert(args.end(), options.begin(), options.end());
  return Brisko(args, dir);
}

TEST(Features, EachOptionIsTheRequestOfItsForm) {
  struct Case {
    const char* name;
    Lines sim;
    Lines options;
    Lines written;
    Lines holds;                   // in the control reply (classic) or the status block (JSON)
    std::string demandHolds = "";  // in the classic demand control reply
  };
  const std::string cool = "pow=1&mode=3&f_rate=A&f_dir=";
  const Case cases[] = {
      // Nothing of these asked: the requests of any switch.
      {"none", {}, {}, {control(cool + "0&stemp=24.0&shum=0")}, {"f_dir=0,"}},
      {"swing vertical",
       {},
       {"--swing", "vertical"},
       {kModel, control(cool + "1&stemp=24.0&shum=0")},
       {"f_dir=1,"}},
      {"swing both, econo on",
       {},
       {"--swing", "both", "--econo", "on"},
       {kModel, control(cool + "3&stemp=24.0&shum=0"), special(2, 1)},
       {"adv=12,", "f_dir=3,"}},
      {"powerful and streamer on, a cap",
       {},
       {"--powerful", "on", "--streamer", "on", "--demand", "60"},
       {kModel, control(cool + "0&stemp=24.0&shum=0"), special(1, 1), special(0, 1),
        demand("en_demand=1&mode=0&type=1&max_pow=60")},
       {"adv=2/13,", "en_demand=1"},
       "en_demand=1,mode=0,max_pow=60,"},
      {"econo and demand off",
       {},
       {"--econo", "off", "--streamer", "off", "--demand", "off"},
       {kModel, control(cool + "0&stemp=24.0&shum=0"), special(2, 0), special(0, 0),
        demand("en_demand=0")},
       {"adv=,", "en_demand=0"},
       "en_demand=0,"},
      // Heat remembers a horizontal louvre: a change of mode writes it,
      // unless --swing says otherwise.
      {"to heat, its louvre",
       {"--state", "mode=4&stemp=22.0&f_dir=2", "--state", "mode=3"},
       {"--mode", "4"},
       {control("pow=1&mode=4&f_rate=A&f_dir=2&stemp=22.0&shum=0")},
       {"f_dir=2,"}},
      {"to heat, swing off",
       {"--state", "mode=4&stemp=22.0&f_dir=2", "--state", "mode=3"},
       {"--mode", "4", "--swing", "off"},
       {kModel, control("pow=1&mode=4&f_rate=A&f_dir=0&stemp=22.0&shum=0")},
       {"f_dir=0,"}},
      {"split louvre, horizontal",
       {"--louvre", "split"},
       {"--swing", "horizontal"},
       {kModel, control("pow=1&mode=3&f_rate=A&f_dir_ud=0&f_dir_lr=S&stemp=24.0&shum=0")},
       {"f_dir_ud=0,f_dir_lr=S,"}},
      {"JSON, swing both, econo on",
       {"--protocol", "dsiot"},
       {"--swing", "both", "--econo", "on"},
       {leaves("e_1002/e_A002/p_01=01 e_1002/e_3001/p_01=0200 e_1002/e_3001/p_02=30 "
               "e_1002/e_3001/p_09=0A00 e_1002/e_3001/p_05=0F000000 e_1002/e_3001/p_06=0F0000"),
        leaves("e_1002/e_3003/p_24=01")},
       {"\nFan louvre: Both\n"}},
      // Heat's own leaves, in the widths the unit sends them.
      {"JSON, to heat, vertical, powerful on",
       {"--protocol", "dsiot"},
       {"--mode", "4", "--swing", "vertical", "--powerful", "on"},
       {leaves("e_1002/e_A002/p_01=01 e_1002/e_3001/p_01=0100 e_1002/e_3001/p_07=0F000000 "
               "e_1002/e_3001/p_08=000000"),
        outdoorLeaves("e_1003/e_3002/p_44=01")},
       {"\nMode: Heat\n", "\nFan louvre: Vertical\n"}},
      {"JSON, nothing asked",
       {"--protocol", "dsiot"},
       {},
       {leaves("e_1002/e_A002/p_01=01 e_1002/e_3001/p_01=0200 e_1002/e_3001/p_02=30 "
               "e_1002/e_3001/p_09=0A00")},
       {"\nFan louvre: Stopped\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(coolingUnit(c.sim));
    TempDir dir;
    auto on = switchOn(sim, c.options, dir);
    EXPECT_EQ(on.exit_code, 0) << on.err;
    EXPECT_EQ(on.out, "Switching " + sim.address() + " on\n");

    bool json = std::find(c.sim.begin(), c.sim.end(), "dsiot") != c.sim.end();
    std::string shown = json ? Brisko({"status", "-q", "-a", sim.address()}, dir).out
                             : unitReply(sim, "/aircon/get_control_info");
    for (const std::string& part : c.holds) {
      EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
    }
    if (!c.demandHolds.empty()) {
      std::string reply = unitReply(sim, "/aircon/get_demand_control");
      EXPECT_NE(reply.find(c.demandHolds), std::string::npos) << reply;
    }
    EXPECT_EQ(writes(sim.Requests()), c.written);
  }
}

// Refused before anything is written to the unit: one error line naming
// the unit, the setting and what the unit supports, no switching line.
TEST(Features, WhatTheUnitCannotSetIsRefusedBeforeAnyWrite) {
  struct Case {
    Lines sim;
    Lines options;
    std::string error;  // ADDR for the unit's address
  };
  const Case cases[] = {
      {{"--caps", "s_fdir=1"},
       {"--swing", "both"},
       "ADDR: cannot set swing both: the unit supports swing off and vertical"},
      {{"--caps", "en_fdir=0"},
       {"--swing", "horizontal", "--econo", "on"},
       "ADDR: cannot set swing horizontal: the unit has no louvre swing"},
      {{"--caps", "dmnd=0"},
       {"--powerful", "on", "--demand", "70"},
       "ADDR: cannot set demand 70: the unit has no demand control"},
      {{"--protocol", "dsiot"},
       {"--streamer", "on"},
       "ADDR: cannot set streamer on: the unit supports powerful and econo"},
      {{"--protocol", "dsiot"},
       {"--demand", "100"},
       "ADDR: cannot set demand 100: the unit has no demand control"},
      {{"--protocol", "dsiot", "--caps", "en_spmode=0"},
       {"--econo", "on"},
       "ADDR: cannot set econo on: the unit has no special modes"},
      // Powerful in neither tree.
      {{"--protocol", "dsiot", "--caps", "en_spmode=0", "--powerful-leaf", "indoor"},
       {"--powerful", "on"},
       "ADDR: cannot set powerful on: the unit has no special modes"},
      {{"--protocol", "dsiot", "--caps", "s_fdir=2"},
       {"--mode", "4", "--swing", "vertical"},
       "ADDR: cannot set swing vertical: the unit supports swing off and horizontal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Sim sim(coolingUnit(c.sim));
    TempDir dir;
    auto on = switchOn(sim, c.options, dir);
    EXPECT_EQ(on.exit_code, 1);
    EXPECT_EQ(on.out, "");
    EXPECT_EQ(on.err, ErrorLine(support::WithAddress(c.error, sim.address())));
    for (const std::string& line : writes(sim.Requests())) {
      EXPECT_EQ(line.find("set_"), std::string::npos) << line;
      EXPECT_EQ(line.find("write "), std::string::npos) << line;
    }
  }
}

// Turning off what a unit does not have at all is nothing to do: the
// switch goes on without that request.
TEST(Features, StoppingWhatTheUnitNeverDoesNeedsNoRequest) {
  Sim sim(coolingUnit({"--caps", "s_fdir=0,dmnd=0"}));
  TempDir dir;
  auto on = switchOn(sim, {"--swing", "off", "--demand", "off"}, dir);
  EXPECT_EQ(on.exit_code, 0) << on.err;
  EXPECT_EQ(writes(sim.Requests()),
            (Lines{kModel, control("pow=1&mode=3&f_rate=A&f_dir=0&stemp=24.0&shum=0")}));
}

// A special mode the unit refuses after the switch: the switching line
// stands, one error line names the unit and the setting, nothing more is
// written and the run ends with 1.
TEST(Features, AFailedRequestAfterTheSwitchIsAFailedSwitch) {
  Sim sim(coolingUnit({"--fault", "/aircon/set_special_mode=ret=PARAM NG"}));
  TempDir dir;
  auto on = switchOn(sim, {"--powerful", "on", "--econo", "off", "--demand", "50"}, dir);
  EXPECT_EQ(on.exit_code, 1);
  EXPECT_EQ(on.out, "Switching " + sim.address() + " on\n");
  EXPECT_EQ(on.err, ErrorLine(sim.address() +
                              ": could not set powerful on: device returned error ret=PARAM NG"));
  EXPECT_EQ(
      writes(sim.Requests()),
      (Lines{kModel, control("pow=1&mode=3&f_rate=A&f_dir=0&stemp=24.0&shum=0"), special(1, 1)}));
}

TEST(Features, AValueOutsideItsSetContactsNoUnit) {
  for (const Lines& options : {Lines{"--demand", "42"}, Lines{"--swing", "up"},
                               Lines{"--powerful", "on", "--econo", "on"}}) {
    SCOPED_TRACE(options[1]);
    Sim sim(coolingUnit());
    TempDir dir;
    auto on = switchOn(sim, options, dir);
    EXPECT_EQ(on.exit_code, 1);
    EXPECT_TRUE(on.err.starts_with("Error: ")) << on.err;
    EXPECT_EQ(sim.Requests(), Lines{});
  }
}

// What a JSON unit's powerful leaf holds where pydaikin reads it (the
// outdoor tree, adr_0200 e_1003/e_3002/p_44) or where another client does
// (the indoor one), as a raw multireq reads it from the simulator.
std::string powerfulLeaf(const Sim& sim, bool outdoor) {
  auto port = static_cast<uint16_t>(std::stoi(sim.address().substr(sim.address().rfind(':') + 1)));
  const std::string path =
      outdoor ? "/dsiot/edge/adr_0200.dgc_status" : "/dsiot/edge/adr_0100.dgc_status";
  const std::string body = R"({"requests":[{"op":2,"to":")" + path + R"("}]})";
  support::HttpClient client(port);
  client.Send(
      "POST /dsiot/multireq HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
  auto response = client.Read();
  if (!response) return "(no answer)";
  nlohmann::json tree = nlohmann::json::parse(response->body)["responses"][0]["pc"];
  for (const auto& unit : tree["pch"]) {
    for (const auto& branch : unit["pch"]) {
      if (branch["pn"] != "e_3002") continue;
      for (const auto& leaf : branch["pch"]) {
        if (leaf["pn"] == "p_44") return leaf["pv"];
      }
    }
  }
  return "(none)";
}

// Powerful on a JSON unit is written in the tree that has it, and read back
// from there: by brisko's status and where the other clients read it.
TEST(Features, JsonPowerfulIsWrittenWhereTheUnitsTreeHasIt) {
  struct Case {
    const char* name;
    Lines sim;
    bool outdoor;
    std::string written;
  };
  const Case cases[] = {
      {"outdoor, as pydaikin verified it",
       {},
       true,
       "write /dsiot/edge/adr_0200.dgc_status e_1003/e_3002/p_44=01 -> 2004"},
      {"indoor", {"--powerful-leaf", "indoor"}, false, leaves("e_1002/e_3002/p_44=01")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines options = {"--protocol", "dsiot"};
    options.insert(options.end(), c.sim.begin(), c.sim.end());
    Sim sim(coolingUnit(options));
    TempDir dir;
    auto on = switchOn(sim, {"--powerful", "on"}, dir);
    EXPECT_EQ(on.exit_code, 0) << on.err;
    EXPECT_EQ(powerfulLeaf(sim, c.outdoor), "01");
    EXPECT_EQ(powerfulLeaf(sim, !c.outdoor), "(none)");
    auto status = Brisko({"-q", "-o", "json", "status", "-a", sim.address()}, dir);
    EXPECT_EQ(nlohmann::json::parse(status.out)["special_modes"]["powerful"], true) << status.out;
    auto off = switchOn(sim, {"--powerful", "off"}, dir);
    EXPECT_EQ(off.exit_code, 0) << off.err;
    EXPECT_EQ(powerfulLeaf(sim, c.outdoor), "00");
    Lines written = writes(sim.Requests());
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[1], c.written);
  }
}

// -o json: a status holds the special modes the unit reports; a switch's
// one object holds what was written after the control settings too, and the
// refusal of a setting after the switch, beside switched: true.
TEST(Features, JsonTellsWhatWasWrittenAndWhatTheUnitRefused) {
  using Json = nlohmann::json;
  const Json none = {{"powerful", false}, {"econo", false}, {"streamer", false}};
  // What switching the cooling unit on writes, with its louvre, then `more`.
  auto coolWritten = [](int louvre, const char* name, const Json& more) {
    Json written = {{"power", {{"code", 1}, {"name", "On"}}},
                    {"mode", {{"code", 3}, {"name", "Cool"}}},
                    {"target_temperature", 24.0},
                    {"target_humidity", 0},
                    {"fan", {{"code", "A"}, {"name", "Auto"}}},
                    {"louvre", {{"code", louvre}, {"name", name}}}};
    written.update(more);
    return written;
  };
  struct Case {
    const char* name;
    Lines sim;
    Lines command;
    int exit_code;
    Json expected;  // members of the one object, as they are
  };
  const Case cases[] = {
      {"classic status", {}, {"status"}, 0, {{"special_modes", none}}},
      {"JSON status", {"--protocol", "dsiot"}, {"status"}, 0, {{"special_modes", none}}},
      {"on, with everything",
       {},
       {"on", "--swing", "both", "--econo", "on", "--streamer", "off", "--demand", "60"},
       0,
       {{"switched", true},
        {"written", coolWritten(3, "Both",
                                {{"special_modes", {{"econo", true}, {"streamer", false}}},
                                 {"demand_cap", 60}})}}},
      {"demand off, a split louvre",
       {"--louvre", "split"},
       {"on", "--swing", "vertical", "--demand", "off"},
       0,
       {{"switched", true}, {"written", coolWritten(1, "Vertical", {{"demand_cap", nullptr}})}}},
      {"a special mode refused",
       {"--fault", "/aircon/set_special_mode=ret=PARAM NG"},
       {"on", "--powerful", "on"},
       1,
       {{"switched", true},
        {"setting_error", "ADDR: could not set powerful on: device returned error ret=PARAM NG"}}},
  };
  std::string allLines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(coolingUnit(c.sim));
    TempDir dir;
    Lines args = {"-q", "-o", "json", "-a", sim.address()};
    args.insert(args.end(), c.command.begin(), c.command.end());
    auto run = Brisko(args, dir);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    allLines += run.out;
    ASSERT_EQ(Count(run.out, "\n"), 1u) << run.out;
    Json object = Json::parse(run.out);
    for (const auto& [key, value] : c.expected.items()) {
      Json want = value.is_string() ? Json(support::WithAddress(value, sim.address())) : value;
      EXPECT_EQ(object[key], want) << key;
    }
    EXPECT_FALSE(object.contains("error")) << run.out;
    if (c.exit_code == 1) {
      EXPECT_NE(run.err.find(object["setting_error"].get<std::string>()), std::string::npos);
    }
  }
  EXPECT_EQ(support::SchemaProblems(allLines), "");
}

}  // namespace
}  // namespace e2e

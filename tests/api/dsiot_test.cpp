// The JSON units' messages, codes and records. The replies are written from
// what the units are publicly known to send (docs/protocols.md).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/dsiot/codes.hpp"
#include "api/dsiot/features.hpp"
#include "api/dsiot/message.hpp"
#include "api/dsiot/records.hpp"

namespace daikin::dsiot {
namespace {

using json = nlohmann::json;
using Leaves = std::vector<std::pair<std::string, json>>;

// An answer whose tree holds the leaves, each named by its path below the
// root as Answer names them.
json answer(std::string_view from, std::string_view root, const Leaves& leaves, int rsc = 2000) {
  json tree = {{"pn", root}, {"pch", json::array()}};
  for (const auto& [path, value] : leaves) {
    json* node = &tree;
    std::string_view rest = path;
    for (auto slash = rest.find('/'); slash != rest.npos; slash = rest.find('/')) {
      std::string name(rest.substr(0, slash));
      rest.remove_prefix(slash + 1);
      json& children = (*node)["pch"];
      auto same = std::find_if(children.begin(), children.end(),
                               [&](const json& c) { return c["pn"] == name; });
      if (same == children.end()) {
        children.push_back({{"pn", name}, {"pch", json::array()}});
        same = children.end() - 1;
      }
      node = &*same;
    }
    (*node)["pch"].push_back({{"pn", rest}, {"pt", 3}, {"pv", value}});
  }
  return {{"fr", from}, {"pc", tree}, {"rsc", rsc}};
}

std::string body(const std::vector<json>& answers) { return json{{"responses", answers}}.dump(); }

// The answers of a reply, read for the leaves brisko reads or for others.
std::vector<Answer> parsed(const std::string& text,
                           std::span<const std::string> leaves = readLeaves()) {
  std::vector<Answer> answers;
  Error err = parseReply(text, leaves, answers);
  EXPECT_FALSE(err) << err.Message();
  return answers;
}

const Leaves kCool = {
    {"e_1002/e_A002/p_01", "01"},     {"e_1002/e_3001/p_01", "0200"},
    {"e_1002/e_3001/p_02", "32"},     {"e_1002/e_3001/p_09", "0A00"},
    {"e_1002/e_3001/p_05", "000000"}, {"e_1002/e_3001/p_06", "000000"},
    {"e_1002/e_A00B/p_01", "18"},     {"e_1002/e_A00B/p_02", "3c"},
};

json identity(std::string_view from, const Leaves& leaves) {
  json a = answer(from, from.substr(from.find('.') + 1), leaves);
  return a;
}

std::vector<json> unit(const Leaves& indoor, const Leaves& outdoor, const Leaves& week) {
  return {
      identity(kAdapterInfo, {{"mac", "9C50D14D1922"}, {"ver", "3_12_3"}, {"rev", "6714e2aa"}}),
      identity(kAdapterSettings, {{"name", "Living"}}),
      identity(kDeviceInfo, {{"type", "RA"}}),
      answer(kIndoorStatus, "dgc_status", indoor),
      answer(kOutdoorStatus, "dgc_status", outdoor),
      answer(kWeekPower, "week_power", week),
  };
}

std::string statusOf(const std::vector<Answer>& answers) {
  BasicInfo basic;
  ControlInfo control;
  SensorInfo sensors;
  PowerInfo power;
  for (Error err : {fillBasicInfo(answers, basic), fillControlInfo(answers, control),
                    fillSensorInfo(answers, sensors), fillPowerInfo(answers, power)}) {
    EXPECT_FALSE(err) << err.Message();
  }
  return basic.String() + "\n" + control.String() + "\n" + sensors.String() + "\n" +
         power.String() + "\n";
}

TEST(DsiotReply, ReadsTheAnswersAndTheirValuesByName) {
  auto answers = parsed(body(unit(kCool, {{"e_1003/e_A00D/p_01", "2200"}},
                                  {{"today_runtime", "120"}, {"datas", {100, 200, 700}}})));
  ASSERT_EQ(answers.size(), 6u);
  const Answer* indoor = findAnswer(answers, "/dsiot/edge/adr_0100.dgc_status?filter=pv,pt,md");
  ASSERT_NE(indoor, nullptr);
  EXPECT_EQ(indoor->rsc, 2000);
  EXPECT_EQ(indoor->values.size(), kCool.size());
  ASSERT_NE(indoor->Find("e_1002/e_3001/p_01"), nullptr);
  EXPECT_EQ(indoor->Find("e_1002/e_3001/p_01")->text, "0200");
  EXPECT_EQ(indoor->Find("e_1002/e_3001"), nullptr);
  const Answer* week = findAnswer(answers, kWeekPower);
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(week->Find("datas")->kind, Value::Kind::kIntegers);
  EXPECT_EQ(week->Find("datas")->integers, (std::vector<std::int64_t>{100, 200, 700}));
  EXPECT_EQ(findAnswer(answers, "/dsiot/edge.adp_x"), nullptr);
}

TEST(DsiotReply, KeepsWhatIsAUnitsAndSkipsTheRest) {
  const std::vector<std::string> leaves = {"e/p", "e/n", "e/t", "e/l", "e/big", "e/neg", "x"};
  auto answers = parsed(R"({"responses":[1,{"rsc":2000},{"fr":"/a","rsc":4041},
    {"fr":"/b","pc":{"pn":"r","pch":[7,{"pv":"x"},{"pn":"e","pch":[{"pn":"p","pv":"first"},
    {"pn":"p","pv":"second"},{"pn":"n"},{"pn":"t","pv":true},{"pn":"l","pv":[1,"2"]},
    {"pn":"big","pv":18446744073709551615},{"pn":"neg","pv":-3},{"pn":"other","pv":1}]},
    {"pn":"x","pch":[{"pn":"y","pv":1}]}]},"rsc":2000}]})",
                        leaves);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].from, "/a");
  EXPECT_EQ(answers[0].rsc, 4041);
  EXPECT_TRUE(answers[0].values.empty());
  const Answer& b = answers[1];
  EXPECT_EQ(b.Find("e/p")->text, "first");
  EXPECT_EQ(b.Find("e/n")->kind, Value::Kind::kNull);
  EXPECT_EQ(b.Find("e/t")->kind, Value::Kind::kOther);
  EXPECT_EQ(b.Find("e/l")->kind, Value::Kind::kOther);
  EXPECT_EQ(b.Find("e/big")->kind, Value::Kind::kOther);
  EXPECT_EQ(b.Find("e/neg")->integer, -3);
  EXPECT_EQ(b.values.size(), 6u);
}

TEST(DsiotReply, RefusesWhatIsNoUnitReply) {
  std::string deep = R"({"responses":[{"fr":"/a","pc":)";
  for (int i = 0; i < 20; ++i) deep += R"({"pn":"x","pch":[)";
  for (int i = 0; i < 20; ++i) deep += "]}";
  deep += "}]}";
  std::string many = R"({"responses":[1)";
  for (std::size_t i = 0; i < kMaxValues; ++i) many += ",1";
  struct Case {
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"",
       "not a JSON reply: parse error at line 1, column 1: syntax error while parsing "
       "value - unexpected end of input; expected '[', '{', or a literal"},
      {"ret=OK,pow=1",
       "not a JSON reply: parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal"},
      {"{\"responses\":[\"\xff\"]}",
       "not a JSON reply: parse error at line 1, column 16: "
       "syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
      {"[]", "not a JSON unit reply: no \"responses\" list"},
      {R"({"responses":{}})", "not a JSON unit reply: no \"responses\" list"},
      {R"({"requests":[]})", "not a JSON unit reply: no \"responses\" list"},
      {deep, "JSON reply nested deeper than 32 levels"},
      {many + "]}", "JSON reply of more than 50000 values"},
      {std::string(kMaxBodyBytes + 1, ' '), "JSON reply larger than 1048576 bytes"},
      {R"({"responses":[{"fr":"/a","pc":{"pn":"r","pch":[{"pn":")" + std::string(65, 'n') +
           R"(","pv":1}]}}]})",
       "JSON unit reply: a property name longer than 64 bytes in /a"},
      // Result codes are whole numbers.
      {R"({"responses":[{"fr":"/a","rsc":"2000"}]})",
       R"(JSON unit reply: rsc from /a is no whole number: "2000")"},
      {R"({"responses":[{"fr":"/a","rsc":2000.0}]})",
       "JSON unit reply: rsc from /a is no whole number: 2000.0"},
      {R"({"responses":[{"fr":"/a","rsc":18446744073709551615}]})",
       "JSON unit reply: rsc from /a is no whole number: 18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60));
    std::vector<Answer> answers(1);
    Error err = parseReply(c.body, readLeaves(), answers);
    EXPECT_EQ(err.Message(), c.error);
    EXPECT_EQ(answers.size(), 1u);
  }
}

// A reply whose objects and lists reach `levels` deep (32 or 33): nodes
// named "n" down to one leaf "p", whose value is a list for an odd count.
std::string nestedReply(int levels, std::string& leaf) {
  // {"responses":[{"fr":"/a","pc":{"pn":"r","pch":[ is five levels; each
  // node two more; the leaf one, and its list one.
  int nodes = (levels - 6) / 2;
  std::string open = R"({"responses":[{"fr":"/a","pc":{"pn":"r","pch":[)";
  std::string close = "]}}]}";
  leaf.clear();
  for (int i = 0; i < nodes; ++i) {
    open += R"({"pn":"n","pch":[)";
    close = "]}" + close;
    leaf += "n/";
  }
  leaf += "p";
  return open + R"({"pn":"p","pv":)" + (levels % 2 == 0 ? "1" : "[1]") + "}" + close;
}

TEST(DsiotReply, TakesThirtyTwoLevelsAndRefusesThirtyThree) {
  std::string leaf;
  std::string body = nestedReply(32, leaf);
  std::vector<std::string> leaves = {leaf};
  auto answers = parsed(body, leaves);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_NE(answers[0].Find(leaf), nullptr);
  EXPECT_EQ(answers[0].Find(leaf)->integer, 1);

  auto levels = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '{') + std::count(text.begin(), text.end(), '[');
  };
  EXPECT_EQ(levels(body), 32);
  body = nestedReply(33, leaf);
  EXPECT_EQ(levels(body), 33);
  std::vector<Answer> refused;
  EXPECT_EQ(parseReply(body, leaves, refused).Message(), "JSON reply nested deeper than 32 levels");
}

// The steps a read takes, whether it is refused or not.
std::size_t stepsOf(const std::string& body, bool refused) {
  std::vector<Answer> answers;
  std::size_t steps = 0;
  Error err = detail::parseReply(body, readLeaves(), answers, steps);
  EXPECT_EQ(bool(err), refused) << err.Message();
  return steps;
}

// An indoor answer whose e_1002 holds `first` and then `count` copies of
// `child`.
std::string manyChildren(const std::string& child, std::size_t count,
                         const std::string& first = "{}") {
  std::string body = R"({"responses":[{"fr":"/dsiot/edge/adr_0100.dgc_status","pc":{"pn":"r",)"
                     R"("pch":[{"pn":"e_1002","pch":[)" +
                     first;
  for (std::size_t i = 0; i < count; ++i) body += "," + child;
  return body + R"(]}]},"rsc":2000}]})";
}

// The work grows with the reply and stops at its first bound: a reply of
// 100,000 objects costs no more than ten of 10,000 (it is refused at the
// 50,001st value), whatever the names.
TEST(DsiotReply, WorkGrowsWithTheReplyAndStopsAtItsBound) {
  std::size_t small = stepsOf(manyChildren("{}", 10'000), false);
  std::size_t large = stepsOf(manyChildren("{}", 100'000), true);
  EXPECT_GE(small, 10'000u);
  EXPECT_LE(large, 10 * small);
  EXPECT_LE(large, kMaxValues + 100);

  // Long names cost no more steps than short ones, and of all the leaves
  // only the one brisko reads is kept.
  const std::string longName(kMaxNameBytes, 'n');
  auto branch = [](const std::string& name, const std::string& inside) {
    return R"({"pn":")" + name + R"(","pch":[)" + inside + "]}";
  };
  std::string deepLong = R"({"pn":")" + longName + R"(","pv":1})";
  std::string deepShort = R"({"pn":"n","pv":1})";
  for (int i = 0; i < 12; ++i) {
    deepLong = branch(longName, deepLong);
    deepShort = branch("n", deepShort);
  }
  const std::string power = R"({"pn":"e_A002","pch":[{"pn":"p_01","pv":"01"}]})";
  std::string longTree = manyChildren(deepLong, 900, power);
  std::string shortTree = manyChildren(deepShort, 900, power);
  ASSERT_GT(longTree.size(), 800'000u);
  EXPECT_EQ(stepsOf(longTree, false), stepsOf(shortTree, false));
  auto answers = parsed(longTree);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].values.size(), 1u);
  EXPECT_EQ(answers[0].Find("e_1002/e_A002/p_01")->text, "01");
}

TEST(DsiotRequest, IsTheBodyTheUnitsAppsSend) {
  EXPECT_EQ(readRequest(kSensorPaths),
            R"({"requests":[{"op":2,"to":"/dsiot/edge/adr_0100.dgc_status?filter=pv,pt,md"},)"
            R"({"op":2,"to":"/dsiot/edge/adr_0200.dgc_status?filter=pv,pt,md"}]})");
  const Setting settings[] = {
      {"e_1002/e_A002/p_01", "01"}, {"e_1002/e_3001/p_01", "0100"}, {"e_1002/e_3001/p_03", "2e"}};
  EXPECT_EQ(writeRequest(kIndoorStatus, kStatusRoot, settings),
            R"({"requests":[{"op":3,"pc":{"pn":"dgc_status","pch":[{"pn":"e_1002","pch":[)"
            R"({"pn":"e_A002","pch":[{"pn":"p_01","pv":"01"}]},)"
            R"({"pn":"e_3001","pch":[{"pn":"p_01","pv":"0100"},{"pn":"p_03","pv":"2e"}]}]}]},)"
            R"("to":"/dsiot/edge/adr_0100.dgc_status"}]})");
}

TEST(DsiotCodes, ReadLittleEndianHex) {
  struct Case {
    const char* hex;
    std::optional<std::int64_t> asSigned;
    std::optional<std::int64_t> asUnsigned;
  };
  const Case cases[] = {
      {"32", 50, 50},       {"3c", 60, 60},
      {"F6", -10, 246},     {"2200", 34, 34},
      {"F6FF", -10, 65526}, {"EEFF", -18, 65518},
      {"0A00", 10, 10},     {"00000080", -2147483648LL, 2147483648LL},
      {"", {}, {}},         {"3", {}, {}},
      {"GG", {}, {}},       {"0102030405", {}, {}},
      {" 32", {}, {}},      {"-1", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(signedHex(c.hex), c.asSigned);
    EXPECT_EQ(unsignedHex(c.hex), c.asUnsigned);
  }
  EXPECT_EQ(halfDegreesText(50), "25.0");
  EXPECT_EQ(halfDegreesText(47), "23.5");
  EXPECT_EQ(halfDegreesText(0), "0.0");
  EXPECT_EQ(halfDegreesText(-1), "-0.5");
  EXPECT_EQ(halfDegreesText(-10), "-5.0");
}

TEST(DsiotCodes, EncodeTargetsInOneByteOfHalfDegrees) {
  const std::pair<double, const char*> fits[] = {{23, "2e"},   {25, "32"},  {18.5, "25"}, {0, "00"},
                                                 {63.5, "7f"}, {-64, "80"}, {-0.5, "ff"}};
  for (auto [celsius, hex] : fits) {
    SCOPED_TRACE(celsius);
    std::string out;
    EXPECT_FALSE(encodeTarget(celsius, out));
    EXPECT_EQ(out, hex);
  }
  const std::pair<double, const char*> refused[] = {
      {64,
       "target temperature 64 is out of range: one byte of half degrees holds -64.0 to "
       "63.5"},
      {-64.5,
       "target temperature -64.5 is out of range: one byte of half degrees holds -64.0 "
       "to 63.5"},
      {std::nan(""),
       "target temperature nan is out of range: one byte of half degrees holds "
       "-64.0 to 63.5"},
      {std::numeric_limits<double>::infinity(),
       "target temperature inf is out of range: one byte of half degrees holds -64.0 to 63.5"},
      {22.3, "target temperature 22.3 is not a whole or half degree"},
      {22.25, "target temperature 22.25 is not a whole or half degree"},
  };
  for (auto [celsius, message] : refused) {
    SCOPED_TRACE(celsius);
    std::string out = "kept";
    EXPECT_EQ(encodeTarget(celsius, out).Message(), message);
    EXPECT_EQ(out, "kept");
  }
}

TEST(DsiotRecords, ShowTheStatusBlockOfAClassicUnit) {
  auto answers = parsed(
      body(unit(kCool, {{"e_1003/e_A00D/p_01", "2200"}},
                {{"today_runtime", "120"}, {"datas", {0, 600, 700}}, {"datas2", {0, 100, 300}}})));
  EXPECT_EQ(statusOf(answers),
            "Name: Living\n"
            "Type: RA\n"
            "Firmware Version: 3.12.3\n"
            "Revision: 6714e2aa\n"
            "Power: On\n"
            "Mode: Cool\n"
            "Set temperature: 25.0\n"
            "Set humidity: N/A\n"
            "Fan speed: Auto\n"
            "Fan louvre: Stopped\n"
            "Inside temperature: 24.0\n"
            "Inside humidity: 60\n"
            "Outside temperature: 17.0\n"
            "Power consumption cooling: 0.3 kWh\n"
            "Power consumption heating: 0.4 kWh\n");
}

TEST(DsiotRecords, ReadEachModesOwnSettings) {
  struct Case {
    const char* name;
    Leaves leaves;
    std::string control;
  };
  const Case cases[] = {
      {"cool", kCool,
       "Power: On\nMode: Cool\nSet temperature: 25.0\nSet humidity: N/A\nFan speed: Auto\n"
       "Fan louvre: Stopped"},
      {"heat",
       {{"e_1002/e_A002/p_01", "01"},
        {"e_1002/e_3001/p_01", "0100"},
        {"e_1002/e_3001/p_02", "32"},
        {"e_1002/e_3001/p_03", "2E"},
        {"e_1002/e_3001/p_0A", "0B00"},
        {"e_1002/e_3001/p_07", "0F000000"},
        {"e_1002/e_3001/p_08", "000000"}},
       "Power: On\nMode: Heat\nSet temperature: 23.0\nSet humidity: N/A\nFan speed: Silent\n"
       "Fan louvre: Vertical"},
      {"auto",
       {{"e_1002/e_A002/p_01", "01"},
        {"e_1002/e_3001/p_01", "0300"},
        {"e_1002/e_3001/p_1D", "30"},
        {"e_1002/e_3001/p_26", "0A00"},
        {"e_1002/e_3001/p_20", "10000000"},
        {"e_1002/e_3001/p_21", "0F0000"}},
       "Power: On\nMode: Auto\nSet temperature: 24.0\nSet humidity: N/A\nFan speed: Auto\n"
       "Fan louvre: Horizontal"},
      {"off",
       {{"e_1002/e_A002/p_01", "00"},
        {"e_1002/e_3001/p_01", "0200"},
        {"e_1002/e_3001/p_02", "33"},
        {"e_1002/e_3001/p_09", "0700"}},
       "Power: Off\nMode: Cool\nSet temperature: 25.5\nSet humidity: N/A\nFan speed: 5\n"
       "Fan louvre: Stopped"},
      {"fan",
       {{"e_1002/e_A002/p_01", "01"},
        {"e_1002/e_3001/p_01", "0000"},
        {"e_1002/e_3001/p_02", "32"},
        {"e_1002/e_3001/p_28", "0500"},
        {"e_1002/e_3001/p_24", "0F000000"},
        {"e_1002/e_3001/p_25", "0F0000"}},
       "Power: On\nMode: Fan\nSet temperature: N/A\nSet humidity: N/A\nFan speed: 3\n"
       "Fan louvre: Both"},
      {"dry",
       {{"e_1002/e_A002/p_01", "01"},
        {"e_1002/e_3001/p_01", "0500"},
        {"e_1002/e_3001/p_27", "0A00"}},
       "Power: On\nMode: Dehumidify\nSet temperature: N/A\nSet humidity: N/A\n"
       "Fan speed: Auto\nFan louvre: Stopped"},
      {"nothing",
       {},
       "Power: Off\nMode: Auto\nSet temperature: N/A\nSet humidity: N/A\n"
       "Fan speed: Unknown Fan []\nFan louvre: Stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answers = parsed(body({answer(kIndoorStatus, "dgc_status", c.leaves)}));
    ControlInfo control;
    EXPECT_FALSE(fillControlInfo(answers, control));
    EXPECT_EQ(control.String(), c.control);
  }
}

TEST(DsiotRecords, ReadSensorsWithTheirSignsAndGaps) {
  struct Case {
    json inside;
    json humidity;
    json outside;
    std::string text;
  };
  const Case cases[] = {
      {"18", "3c", "2200",
       "Inside temperature: 24.0\nInside humidity: 60\nOutside temperature: 17.0"},
      {"F7", "19", "F6FF",
       "Inside temperature: -9.0\nInside humidity: 25\nOutside temperature: -5.0"},
      {"16", "37", "F9FF",
       "Inside temperature: 22.0\nInside humidity: 55\nOutside temperature: -3.5"},
      {"16", nullptr, nullptr,
       "Inside temperature: 22.0\nInside humidity: N/A\nOutside temperature: N/A"},
      // The lowest number of a signed field, and a humidity over 100, are
      // no reading; the next ones are shown.
      {"80", "FF", "0080",
       "Inside temperature: N/A\nInside humidity: N/A\nOutside temperature: N/A"},
      {"81", "65", "0180",
       "Inside temperature: -127.0\nInside humidity: N/A\nOutside temperature: -16383.5"},
      {"7F", "64", "FF7F",
       "Inside temperature: 127.0\nInside humidity: 100\nOutside temperature: 16383.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Leaves indoor = {{"e_1002/e_A00B/p_01", c.inside}, {"e_1002/e_A00B/p_02", c.humidity}};
    auto answers =
        parsed(body({answer(kIndoorStatus, "dgc_status", indoor),
                     answer(kOutdoorStatus, "dgc_status", {{"e_1003/e_A00D/p_01", c.outside}})}));
    SensorInfo sensors;
    EXPECT_FALSE(fillSensorInfo(answers, sensors));
    EXPECT_EQ(sensors.String(), c.text);
  }
}

// The compressor's frequency from the outdoor unit, two bytes (or one)
// little-endian; any other form is no reading and fails nothing.
TEST(DsiotRecords, ReadTheCompressorWhereTheOutdoorUnitSendsIt) {
  struct Case {
    json leaf;
    std::optional<std::int64_t> hz;
  };
  const Case cases[] = {
      {"3600", 54}, {"0000", 0},    {"18", 24},   {"F401", 500}, {"F501", std::nullopt},
      {"E703", {}}, {"360000", {}}, {"36", 54},   {"x", {}},     {nullptr, {}},
      {54, {}},     {"", {}},       {"FFFF", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf.dump());
    auto answers =
        parsed(body({answer(kIndoorStatus, "dgc_status", {}),
                     answer(kOutdoorStatus, "dgc_status", {{"e_1003/e_2006/p_04", c.leaf}})}));
    SensorInfo sensors;
    EXPECT_FALSE(fillSensorInfo(answers, sensors));
    EXPECT_EQ(sensors.CompressorHz.value, c.hz);
    EXPECT_FALSE(sensors.PowerNow.value || sensors.ErrorCode.value);
  }
}

TEST(DsiotRecords, SplitTodaysEnergyFromTheWeek) {
  struct Case {
    Leaves week;
    std::string text;
  };
  const Case cases[] = {
      {{{"datas", {100, 200, 1200}}, {"datas2", {0, 0, 500}}},
       "Power consumption cooling: 0.5 kWh\nPower consumption heating: 0.7 kWh"},
      {{{"datas", {100, 200, 1200}}},
       "Power consumption cooling: 0.0 kWh\nPower consumption heating: 1.2 kWh"},
      {{{"datas", {0}}, {"datas2", {300}}},
       "Power consumption cooling: 0.3 kWh\nPower consumption heating: 0.0 kWh"},
      {{{"datas", json::array()}, {"datas2", json::array()}},
       "Power consumption cooling: 0.0 kWh\nPower consumption heating: 0.0 kWh"},
      {{}, "Power consumption cooling: 0.0 kWh\nPower consumption heating: 0.0 kWh"},
      // A negative count, or more than a day can hold, is no reading; the
      // heating is then unknown too.
      {{{"datas", {0, -1}}, {"datas2", {0, 300}}},
       "Power consumption cooling: 0.3 kWh\nPower consumption heating: N/A kWh"},
      {{{"datas", {0, 1200}}, {"datas2", {0, -1}}},
       "Power consumption cooling: N/A kWh\nPower consumption heating: N/A kWh"},
      {{{"datas", {std::numeric_limits<std::int64_t>::max()}},
        {"datas2", {std::numeric_limits<std::int64_t>::min()}}},
       "Power consumption cooling: N/A kWh\nPower consumption heating: N/A kWh"},
      {{{"datas", {1000000}}, {"datas2", {1000001}}},
       "Power consumption cooling: N/A kWh\nPower consumption heating: N/A kWh"},
      {{{"datas", {1000000}}, {"datas2", {0}}},
       "Power consumption cooling: 0.0 kWh\nPower consumption heating: 1000.0 kWh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PowerInfo power;
    EXPECT_FALSE(fillPowerInfo(parsed(body({answer(kWeekPower, "week_power", c.week)})), power));
    EXPECT_EQ(power.String(), c.text);
  }
}

TEST(DsiotRecords, NameWhatTheyCannotRead) {
  auto indoorWith = [](Leaves leaves) {
    return body(
        {answer(kIndoorStatus, "dgc_status", leaves), answer(kOutdoorStatus, "dgc_status", {})});
  };
  struct Case {
    std::string reply;
    std::string control;
    std::string sensors;
  };
  const std::string fine;
  const Case cases[] = {
      {indoorWith({{"e_1002/e_A002/p_01", "02"}}), "unknown pwr value: 02", fine},
      {indoorWith({{"e_1002/e_3001/p_01", "0400"}}), "unknown mode value: 0400", fine},
      {indoorWith({{"e_1002/e_3001/p_01", "0200"}, {"e_1002/e_3001/p_09", "0900"}}),
       "unknown fan value: 0900", fine},
      // Another mode's settings fail nothing.
      {indoorWith({{"e_1002/e_3001/p_01", "0200"},
                   {"e_1002/e_3001/p_0A", "0900"},
                   {"e_1002/e_3001/p_03", "x"}}),
       fine, fine},
      {indoorWith({{"e_1002/e_3001/p_01", "0200"}, {"e_1002/e_3001/p_02", "x"}}),
       "e_1002/e_3001/p_02 from /dsiot/edge/adr_0100.dgc_status is no hex number of one byte: x",
       fine},
      // Each number at the width the units write it.
      {indoorWith({{"e_1002/e_3001/p_01", "0200"}, {"e_1002/e_3001/p_02", "3C000000"}}),
       "e_1002/e_3001/p_02 from /dsiot/edge/adr_0100.dgc_status is no hex number of one byte: "
       "3C000000",
       fine},
      {indoorWith({{"e_1002/e_A00B/p_01", "1600"}}), fine,
       "e_1002/e_A00B/p_01 from /dsiot/edge/adr_0100.dgc_status is no hex number of one byte: "
       "1600"},
      // Outside: two bytes as units send it, or one as the peers' samples do.
      {body({answer(kIndoorStatus, "dgc_status", {}),
             answer(kOutdoorStatus, "dgc_status", {{"e_1003/e_A00D/p_01", "22"}})}),
       fine, fine},
      {body({answer(kIndoorStatus, "dgc_status", {}),
             answer(kOutdoorStatus, "dgc_status", {{"e_1003/e_A00D/p_01", "220000"}})}),
       fine,
       "e_1003/e_A00D/p_01 from /dsiot/edge/adr_0200.dgc_status is no hex number of one or two "
       "bytes: 220000"},
      {indoorWith({{"e_1002/e_A002/p_01", 1}, {"e_1002/e_A00B/p_01", 24}}),
       "e_1002/e_A002/p_01 from /dsiot/edge/adr_0100.dgc_status is no text",
       "e_1002/e_A00B/p_01 from /dsiot/edge/adr_0100.dgc_status is no text"},
      {indoorWith({{"e_1002/e_A00B/p_02", std::string(100, 'A')}}), fine,
       "e_1002/e_A00B/p_02 from /dsiot/edge/adr_0100.dgc_status is no hex number of one byte: "
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA..."},
      {body({answer(kIndoorStatus, "dgc_status", {}, 4041)}),
       "device returned error rsc=4041 from /dsiot/edge/adr_0100.dgc_status",
       "device returned error rsc=4041 from /dsiot/edge/adr_0100.dgc_status"},
      {body({answer(kIndoorStatus, "dgc_status", {})}), fine,
       "JSON unit reply without an answer from /dsiot/edge/adr_0200.dgc_status"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    auto answers = parsed(c.reply);
    ControlInfo control;
    SensorInfo sensors;
    EXPECT_EQ(fillControlInfo(answers, control).Message(), c.control);
    EXPECT_EQ(fillSensorInfo(answers, sensors).Message(), c.sensors);
  }

  BasicInfo basic;
  EXPECT_EQ(fillBasicInfo(parsed(body({})), basic).Message(),
            "JSON unit reply without an answer from /dsiot/edge.adp_i");
  PowerInfo power;
  EXPECT_EQ(
      fillPowerInfo(parsed(body({answer(kWeekPower, "week_power", {}, 4041)})), power).Message(),
      "device returned error rsc=4041 from /dsiot/edge/adr_0100.i_power.week_power");
  EXPECT_EQ(fillPowerInfo(parsed(body({answer(kWeekPower, "week_power", {{"datas", "1"}})})), power)
                .Message(),
            "datas from /dsiot/edge/adr_0100.i_power.week_power is no list of whole numbers");
}

TEST(DsiotRecords, TakeTheIdentityWhereTheUnitHasIt) {
  BasicInfo basic;
  auto answers = parsed(body({identity(kAdapterInfo, {{"ver", "2_8_0"}}),
                              answer(kAdapterSettings, "adp_d", {{"name", "x"}}, 4041)}));
  EXPECT_FALSE(fillBasicInfo(answers, basic));
  EXPECT_EQ(basic.String(), "Name: \nType: \nFirmware Version: 2.8.0\nRevision: ");
  EXPECT_EQ(basic.Mac.value, "");
  answers = parsed(body({identity(kAdapterInfo, {{"mac", "9C50D14D1922"}})}));
  EXPECT_FALSE(fillBasicInfo(answers, basic));
  EXPECT_EQ(basic.Mac.value, "9C50D14D1922");
  // Shown as sent: the name is no percent-encoded text here.
  answers =
      parsed(body({identity(kAdapterInfo, {}), identity(kAdapterSettings, {{"name", "50%"}})}));
  EXPECT_FALSE(fillBasicInfo(answers, basic));
  EXPECT_EQ(basic.Name.value, "50%");
}

TEST(DsiotRecords, WriteThePowerAndTheModesOwnSettings) {
  struct Case {
    const char* name;
    std::int64_t power;
    std::int64_t mode;
    double temperature;
    std::string fan;
    std::vector<std::pair<std::string, std::string>> settings;
  };
  const std::pair<std::string, std::string> on = {"e_1002/e_A002/p_01", "01"};
  const Case cases[] = {
      {"off", 0, 3, 25, "A", {{"e_1002/e_A002/p_01", "00"}}},
      {"cool",
       1,
       3,
       25,
       "A",
       {on,
        {"e_1002/e_3001/p_01", "0200"},
        {"e_1002/e_3001/p_02", "32"},
        {"e_1002/e_3001/p_09", "0A00"}}},
      {"heat",
       1,
       4,
       23,
       "B",
       {on,
        {"e_1002/e_3001/p_01", "0100"},
        {"e_1002/e_3001/p_03", "2e"},
        {"e_1002/e_3001/p_0A", "0B00"}}},
      {"auto (7)",
       1,
       7,
       21.5,
       "3",
       {on,
        {"e_1002/e_3001/p_01", "0300"},
        {"e_1002/e_3001/p_1D", "2b"},
        {"e_1002/e_3001/p_26", "0300"}}},
      {"fan has no target",
       1,
       6,
       25,
       "7",
       {on, {"e_1002/e_3001/p_01", "0000"}, {"e_1002/e_3001/p_28", "0700"}}},
      {"dry", 1, 2, -1, "A", {on, {"e_1002/e_3001/p_01", "0500"}, {"e_1002/e_3001/p_27", "0A00"}}},
      {"no reading, no fan", 1, 3, -1, "", {on, {"e_1002/e_3001/p_01", "0200"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlInfo control;
    control.Known = {.Power = true, .Mode = true};
    control.Power.value = c.power;
    control.Mode.value = c.mode;
    control.Temperature.value = c.temperature;
    control.Fan.value = c.fan;
    std::vector<Setting> settings;
    EXPECT_FALSE(controlSettings(control, settings));
    std::vector<std::pair<std::string, std::string>> got;
    for (const Setting& s : settings) got.emplace_back(s.name, s.value);
    EXPECT_EQ(got, c.settings);
  }

  ControlInfo control;
  control.Known = {.Power = true, .Mode = true};
  control.Power.value = 1;
  control.Mode.value = 3;
  control.Temperature.value = 70;
  std::vector<Setting> settings = {{"kept", ""}};
  EXPECT_EQ(controlSettings(control, settings).Message(),
            "target temperature 70 is out of range: one byte of half degrees holds -64.0 to 63.5");
  EXPECT_EQ(settings.size(), 1u);
}

// Units send nulls before the outdoor unit reports: such a record is shown,
// but is no basis for a write.
TEST(DsiotRecords, WriteNothingWithoutThePowerAndTheMode) {
  struct Case {
    Leaves leaves;
    std::string shown;
    std::string refusal;
  };
  const Case cases[] = {
      {{{"e_1002/e_A002/p_01", "01"}, {"e_1002/e_3001/p_01", nullptr}},
       "Power: On\nMode: Auto",
       "cannot write back the control settings: the unit reported no mode"},
      {{{"e_1002/e_A002/p_01", "01"}},
       "Power: On\nMode: Auto",
       "cannot write back the control settings: the unit reported no mode"},
      {{{"e_1002/e_A002/p_01", nullptr}, {"e_1002/e_3001/p_01", "0200"}},
       "Power: Off\nMode: Cool",
       "cannot write back the control settings: the unit reported no power"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    ControlInfo control;
    ASSERT_FALSE(
        fillControlInfo(parsed(body({answer(kIndoorStatus, "dgc_status", c.leaves)})), control));
    EXPECT_TRUE(control.String().starts_with(c.shown + "\n")) << control.String();
    control.Power.value = 1;
    std::vector<Setting> settings = {{"kept", ""}};
    EXPECT_EQ(controlSettings(control, settings).Message(), c.refusal);
    EXPECT_EQ(settings.size(), 1u);
  }
}

TEST(DsiotRecords, LeaveTheNewModesOwnSettingsToTheUnit) {
  Leaves heat = kCool;
  heat.push_back({"e_1002/e_3001/p_03", "2c"});
  heat.push_back({"e_1002/e_3001/p_0A", "0B00"});
  auto answers = parsed(body({answer(kIndoorStatus, "dgc_status", heat)}));
  struct Case {
    ControlChanges changes;
    std::vector<std::pair<std::string, std::string>> written;  // after power and mode
  };
  const Case cases[] = {
      {{"", "4", ""}, {}},
      {{"23", "4", ""}, {{"e_1002/e_3001/p_03", "2e"}}},
      {{"", "4", "5"}, {{"e_1002/e_3001/p_0A", "0500"}}},
      // No fan rate reported for fan mode: the one held is written.
      {{"", "6", ""}, {{"e_1002/e_3001/p_28", "0A00"}}},
      {{"", "", ""}, {{"e_1002/e_3001/p_02", "32"}, {"e_1002/e_3001/p_09", "0A00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.changes.Mode) + "/" + std::string(c.changes.Temperature));
    ControlInfo control;
    ASSERT_FALSE(fillControlInfo(answers, control));
    control.Power.value = 1;
    ASSERT_FALSE(control.Apply(c.changes));
    std::vector<Setting> settings;
    ASSERT_FALSE(controlSettings(control, settings));
    ASSERT_GE(settings.size(), 2u);
    std::vector<std::pair<std::string, std::string>> got;
    for (std::size_t i = 2; i < settings.size(); ++i) {
      got.emplace_back(settings[i].name, settings[i].value);
    }
    EXPECT_EQ(got, c.written);
  }
}

// The louvre leaves a swing writes are those of the mode being set, each at
// the width the unit sends it (three bytes, or four), and only those the
// unit has.
TEST(DsiotFeatures, SwingWritesTheModesLouvreLeavesAtTheirWidths) {
  Leaves leaves = kCool;                                 // cool's p_05 and p_06 in three bytes
  leaves.push_back({"e_1002/e_3001/p_07", "00000000"});  // heat's vertical in four
  leaves.push_back({"e_1002/e_3001/p_08", "000000"});
  leaves.push_back({"e_1002/e_3001/p_20", "0F000000"});  // auto's vertical only
  leaves.push_back({"e_1002/e_3001/p_25", nullptr});     // fan's horizontal null
  leaves.push_back({"e_1002/e_3001/p_24", "0F0"});       // no whole bytes
  auto answers = parsed(body({answer(kIndoorStatus, "dgc_status", leaves)}));
  const TreeFeatures features = treeFeaturesOf(*findAnswer(answers, kIndoorStatus), nullptr);
  struct Case {
    const char* mode;
    std::int64_t swing;
    std::vector<std::pair<std::string, std::string>> written;
  };
  const Case cases[] = {
      {"", 3, {{"e_1002/e_3001/p_05", "0F0000"}, {"e_1002/e_3001/p_06", "0F0000"}}},
      {"", 0, {{"e_1002/e_3001/p_05", "000000"}, {"e_1002/e_3001/p_06", "000000"}}},
      {"4", 1, {{"e_1002/e_3001/p_07", "0F000000"}, {"e_1002/e_3001/p_08", "000000"}}},
      {"4", 2, {{"e_1002/e_3001/p_07", "00000000"}, {"e_1002/e_3001/p_08", "0F0000"}}},
      {"7", 0, {{"e_1002/e_3001/p_20", "00000000"}}},
      {"6", 1, {}},
      {"2", 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " swing " + std::to_string(c.swing));
    ControlInfo control;
    ASSERT_FALSE(fillControlInfo(answers, control));
    control.Power.value = 1;
    ASSERT_FALSE(control.Apply({"", c.mode, ""}));
    std::vector<Setting> settings;
    addSwingOf(control, std::nullopt, features, settings);
    EXPECT_TRUE(settings.empty()) << "written without --swing";
    control.SetSwing(c.swing);
    addSwingOf(control, c.swing, features, settings);
    std::vector<std::pair<std::string, std::string>> got;
    for (const Setting& setting : settings) got.emplace_back(setting.name, setting.value);
    EXPECT_EQ(got, c.written);
  }

  // What ReadFeatures reads the swing's axes from.
  EXPECT_EQ(louvreOf(features, 3).vertical, 3u);
  EXPECT_EQ(louvreOf(features, 1).vertical, 4u);
  EXPECT_EQ(louvreOf(features, 1).horizontal, 0u);
  EXPECT_EQ(louvreOf(features, 6).vertical, 0u);
  EXPECT_EQ(louvreOf(features, 5).vertical, 0u);

  // Switched off, the louvre is the unit's.
  ControlInfo off;
  ASSERT_FALSE(fillControlInfo(answers, off));
  off.Power.value = 0;
  off.SetSwing(3);
  std::vector<Setting> none;
  addSwingOf(off, 3, features, none);
  EXPECT_TRUE(none.empty());
}

// Econo and powerful have leaves of their own; a unit that sends them shows
// them as a classic unit's adv, one that does not has none. Powerful is the
// outdoor unit's where its tree has it (and its answer succeeded), else the
// indoor unit's.
TEST(DsiotFeatures, SpecialModesAreTheLeavesTheUnitSends) {
  const std::string indoorPowerful(kPowerfulLeaf);
  const std::string outdoorPowerful(kOutdoorPowerfulLeaf);
  struct Case {
    const char* what;
    Leaves indoor;
    Leaves outdoor;
    int outdoorRsc;
    bool econo, powerful, powerfulOutdoor;
    std::optional<SpecialModes> shown;
  };
  const Case cases[] = {
      {"none", {}, {}, 2000, false, false, false, std::nullopt},
      {"indoor",
       {{std::string(kEconoLeaf), "01"}, {indoorPowerful, "00"}},
       {},
       2000,
       true,
       true,
       false,
       SpecialModes{.Econo = true}},
      {"indoor powerful",
       {{indoorPowerful, "01"}},
       {},
       2000,
       false,
       true,
       false,
       SpecialModes{.Powerful = true}},
      {"not one byte",
       {{std::string(kEconoLeaf), nullptr}, {indoorPowerful, "0100"}},
       {{outdoorPowerful, "0"}},
       2000,
       false,
       false,
       false,
       std::nullopt},
      {"outdoor",
       {},
       {{outdoorPowerful, "01"}},
       2000,
       false,
       true,
       true,
       SpecialModes{.Powerful = true}},
      {"both: the outdoor one",
       {{std::string(kEconoLeaf), "00"}, {indoorPowerful, "01"}},
       {{outdoorPowerful, "00"}},
       2000,
       true,
       true,
       true,
       SpecialModes{}},
      {"outdoor answer failed",
       {{indoorPowerful, "00"}},
       {{outdoorPowerful, "01"}},
       4041,
       false,
       true,
       false,
       SpecialModes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Leaves leaves = kCool;
    leaves.insert(leaves.end(), c.indoor.begin(), c.indoor.end());
    auto answers = parsed(body({answer(kIndoorStatus, "dgc_status", leaves),
                                answer(kOutdoorStatus, "dgc_status", c.outdoor, c.outdoorRsc)}));
    TreeFeatures features =
        treeFeaturesOf(*findAnswer(answers, kIndoorStatus), findAnswer(answers, kOutdoorStatus));
    EXPECT_EQ(features.econo, c.econo);
    EXPECT_EQ(features.powerful, c.powerful);
    EXPECT_EQ(features.powerfulOutdoor, c.powerfulOutdoor);
    ControlInfo control;
    ASSERT_FALSE(fillControlInfo(answers, control));
    EXPECT_EQ(control.Special, c.shown);
  }
}

TEST(DsiotRecords, ConfirmAWriteOnlyByItsAnswer) {
  EXPECT_FALSE(checkWrite(parsed(R"({"responses":[{"fr":"/dsiot/edge/adr_0100.dgc_status",
    "rsc":2004}]})")));
  EXPECT_EQ(checkWrite(parsed(R"({"responses":[{"fr":"/dsiot/edge/adr_0100.dgc_status",
    "rsc":4000}]})"))
                .Message(),
            "device returned error rsc=4000 from /dsiot/edge/adr_0100.dgc_status");
  EXPECT_EQ(checkWrite(parsed(R"({"responses":[]})")).Message(),
            "JSON unit reply without an answer from /dsiot/edge/adr_0100.dgc_status");
}

}  // namespace
}  // namespace daikin::dsiot

// An AirBase unit's codes, records, zone lists and the write of its control
// settings, from replies in the form of the public captures.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/airbase/codes.hpp"
#include "api/airbase/control.hpp"
#include "api/airbase/encoded_list.hpp"
#include "api/airbase/model_info.hpp"
#include "api/airbase/zones.hpp"
#include "api/key_value/reply.hpp"

namespace daikin::airbase {
namespace {

// A control reply of a unit heating, in the keys and forms an AirBase
// adapter sends: its own mode and fan codes, whole-degree targets, memories
// for modes 0 to 3 (and the louvre's for dry), no shum.
const std::string kControl =
    "ret=OK,pow=1,mode=1,stemp=21,dt1=21,dt2=24,dt3=22,f_rate=3,dfr0=5,dfr1=3,dfr2=1,dfr3=3,"
    "f_airside=0,airside0=0,airside1=0,airside2=1,airside3=0,f_auto=0,auto0=0,auto1=0,auto2=1,"
    "auto3=1,f_dir=0,dfd0=0,dfd1=0,dfd2=1,dfd3=0,dfd7=0,filter_sign_info=0,cent=0,remo=2";
const std::string kModel =
    "ret=OK,model=NOTSUPPORT,type=N,pv=2,cpv=2,mid=NA,en_zone=4,en_common_zone=0,frate_steps=3,"
    "en_frate_auto=1,en_linear_zone=0,en_dry=1";

// Every byte as %xx, lowercase, as the adapters send their zone names.
std::string encodedAll(const std::string& text) {
  std::string out;
  for (char c : text) out += fmt::format("%{:02x}", static_cast<unsigned char>(c));
  return out;
}

ReplyMap replyOf(const std::string& body) {
  ReplyMap reply;
  Error err = detail::parseResponse(body, reply);
  EXPECT_FALSE(err) << err.Message();
  return reply;
}

// The line of text that begins with label.
std::string lineOf(const std::string& text, const std::string& label) {
  std::size_t at = text.find(label);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

template <class Record>
Record filled(const std::string& body) {
  Record record;
  Error err = record.populate(replyOf(body));
  EXPECT_FALSE(err) << err.Message();
  return record;
}

TEST(AirBaseCodes, ModesBothWays) {
  struct Case {
    std::int64_t own;
    std::int64_t classic;
  };
  // fan, heat, cool, auto, dry
  for (Case c : {Case{0, 6}, Case{1, 4}, Case{2, 3}, Case{3, 0}, Case{7, 2}}) {
    SCOPED_TRACE(c.own);
    EXPECT_EQ(classicMode(c.own), c.classic);
    EXPECT_EQ(airbaseMode(c.classic), c.own);
  }
  // The classic autos are all the one auto; 5 and the others are no mode.
  EXPECT_EQ(airbaseMode(1), 3);
  EXPECT_EQ(airbaseMode(7), 3);
  for (std::int64_t none : {4, 5, 6, 8, -1}) EXPECT_EQ(classicMode(none), std::nullopt) << none;
  EXPECT_EQ(airbaseMode(5), std::nullopt);
}

TEST(AirBaseCodes, FansBothWays) {
  struct Case {
    std::int64_t rate;
    bool automatic;
    std::optional<std::string_view> classic;
  };
  const Case cases[] = {
      {1, false, "3"}, {3, false, "5"}, {5, false, "7"}, {2, false, "4"}, {4, false, "6"},
      {0, false, "A"}, {3, true, "A"},  {6, false, {}},  {-1, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(classicFan(c.rate, c.automatic), c.classic);
  }
  for (auto [classic, rate] : {std::pair{"3", 1}, {"5", 3}, {"7", 5}}) {
    EXPECT_EQ(airbaseRate(classic), rate) << classic;
  }
  for (const char* none : {"A", "B", "4", "6", "1", ""}) {
    EXPECT_EQ(airbaseRate(none), std::nullopt) << none;
  }
}

TEST(AirBaseControl, ShowsTheUnitsCodesAsTheClassicOnes) {
  Control control = filled<Control>(kControl);
  EXPECT_EQ(control.Mode, 1);
  EXPECT_EQ(control.FanRate, 3);
  EXPECT_EQ(control.FanAuto, false);
  ASSERT_TRUE(control.Memories.contains(2));
  EXPECT_EQ(control.Memories.at(2).Temperature, "24");
  EXPECT_EQ(control.Memories.at(2).FanAirside, true);

  ControlInfo shown;
  ASSERT_FALSE(shown.populate(control.classicReply()));
  EXPECT_EQ(shown.String(),
            "Power: On\nMode: Heat\nSet temperature: 21.0\nSet humidity: N/A\nFan speed: 3\n"
            "Fan louvre: Stopped");
  // Cool's memory under the classic cool, the one auto's under all three.
  EXPECT_EQ(shown.Memories.Of(3).Temperature, "24");
  EXPECT_EQ(shown.Memories.Of(3).Fan, "A");
  EXPECT_EQ(shown.Memories.Of(7).Fan, "A");
  EXPECT_EQ(shown.Memories.Of(6).Fan, "7");

  struct Case {
    std::string pairs;
    std::string shown;  // the Mode and Fan lines
  };
  const Case cases[] = {
      {"mode=0,f_rate=1,f_auto=0", "Mode: Fan|Fan speed: 1"},
      {"mode=2,f_rate=5,f_auto=0", "Mode: Cool|Fan speed: 5"},
      {"mode=3,operate=2,f_rate=3,f_auto=1", "Mode: Auto|Fan speed: Auto"},
      {"mode=7,f_rate=0", "Mode: Dehumidify|Fan speed: Auto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs);
    ControlInfo record;
    ASSERT_FALSE(
        record.populate(filled<Control>("ret=OK,pow=0,stemp=--," + c.pairs).classicReply()));
    std::string text = record.String();
    EXPECT_EQ(lineOf(text, "Mode: ") + "|" + lineOf(text, "Fan speed: "), c.shown);
  }
}

TEST(AirBaseControl, RefusesCodesThatAreNoAirBaseCodes) {
  struct Case {
    std::string pairs;
    std::string error;
  };
  const Case cases[] = {
      {"ret=PARAM NG", "device returned error ret=PARAM NG"},
      {"mode=4", "unknown mode value: 4"},
      {"mode=x", "invalid mode value: x (err=cannot read \"x\" as an integer: invalid syntax)"},
      {"f_rate=6", "unknown f_rate value: 6"},
      {"f_rate=A", "invalid f_rate value: A (err=cannot read \"A\" as an integer: invalid syntax)"},
      {"f_auto=2", "unknown f_auto value: 2"},
      {"f_airside=", "unknown f_airside value: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs);
    Control control;
    EXPECT_EQ(control.populate(replyOf(c.pairs)).Message(), c.error);
  }
}

TEST(AirBaseModel, ReadsWhatTheUnitCanDo) {
  ModelInfo model = filled<ModelInfo>(kModel);
  EXPECT_EQ(model.Model.value, "NOTSUPPORT");
  EXPECT_EQ(model.FanSteps, 3);
  EXPECT_EQ(model.FanAuto, true);
  EXPECT_EQ(model.ZoneCount, 4);
  EXPECT_EQ(model.LinearZones, false);
  EXPECT_EQ(model.Dry, true);
  // A classic model reply (pydaikin's AirBase fixture is one) says none of it.
  ModelInfo classic = filled<ModelInfo>("ret=OK,model=NOTSUPPORT,type=N,en_frate=1,s_fdir=3");
  EXPECT_EQ(classic.FanSteps, std::nullopt);
  EXPECT_EQ(classic.ZoneCount, std::nullopt);
  ModelInfo broken;
  EXPECT_EQ(broken.populate(replyOf("ret=OK,en_dry=yes")).Message(), "unknown en_dry value: yes");
  EXPECT_EQ(broken.populate(replyOf("ret=OK,en_zone=-1")).Message(), "unknown en_zone value: -1");
}

// What the options ask for, as the tool gives it to the record.
struct Asked {
  std::string_view Temperature{};
  std::string_view Mode{};
  std::string_view Fan{};
};

// A switch of the unit that sent `control` and `model`: the classic record
// as the switch leaves it, and the query written, or the refusal.
std::string written(std::int64_t power, Asked asked, const std::string& control = kControl,
                    const std::optional<std::string>& model = kModel) {
  Control read = filled<Control>(control);
  ControlInfo record;
  Error err = record.populate(read.classicReply());
  EXPECT_FALSE(err) << err.Message();
  record.Power.value = power;
  if (auto refused = record.Apply({asked.Temperature, asked.Mode, asked.Fan})) {
    return refused.Message();
  }
  std::optional<ModelInfo> capabilities;
  if (model) capabilities = filled<ModelInfo>(*model);
  std::string query;
  if (auto refused = writeQuery(record, read, capabilities ? &*capabilities : nullptr, query)) {
    return refused.Message();
  }
  return query;
}

TEST(AirBaseWrite, EachOptionAsTheUnitsCodes) {
  struct Case {
    const char* name;
    std::int64_t power;
    Asked changes;
    std::string query;
  };
  const std::string asRead = "f_airside=0&f_auto=0&f_dir=0&f_rate=3&lpw=&mode=1";
  const Case cases[] = {
      {"on: everything as sent", 1, {}, asRead + "&pow=1&shum=--&stemp=21"},
      {"off", 0, {}, asRead + "&pow=0&shum=--&stemp=21"},
      {"the target held", 1, {.Temperature = "21"}, asRead + "&pow=1&shum=--&stemp=21"},
      {"a new target", 1, {.Temperature = "23"}, asRead + "&pow=1&shum=--&stemp=23.0"},
      {"auto fan, rate kept",
       1,
       {.Fan = "A"},
       "f_airside=0&f_auto=1&f_dir=0&f_rate=3&lpw=&mode=1&pow=1&shum=--&stemp=21"},
      {"low",
       1,
       {.Fan = "3"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=1&lpw=&mode=1&pow=1&shum=--&stemp=21"},
      {"mid", 1, {.Fan = "5"}, asRead + "&pow=1&shum=--&stemp=21"},
      {"high",
       1,
       {.Fan = "7"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=5&lpw=&mode=1&pow=1&shum=--&stemp=21"},
      {"the mode held", 1, {.Mode = "4"}, asRead + "&pow=1&shum=--&stemp=21"},
      // A new mode brings back its own target, fan and louvre.
      {"cool",
       1,
       {.Mode = "3"},
       "f_airside=1&f_auto=1&f_dir=1&f_rate=1&lpw=&mode=2&pow=1&shum=--&stemp=24"},
      {"cool with its settings",
       1,
       {.Temperature = "20", .Mode = "3", .Fan = "7"},
       "f_airside=0&f_auto=0&f_dir=1&f_rate=5&lpw=&mode=2&pow=1&shum=--&stemp=20.0"},
      {"auto",
       1,
       {.Mode = "0"},
       "f_airside=0&f_auto=1&f_dir=0&f_rate=3&lpw=&mode=3&pow=1&shum=--&stemp=22"},
      {"auto (1)",
       1,
       {.Mode = "1"},
       "f_airside=0&f_auto=1&f_dir=0&f_rate=3&lpw=&mode=3&pow=1&shum=--&stemp=22"},
      {"auto (7)",
       1,
       {.Mode = "7"},
       "f_airside=0&f_auto=1&f_dir=0&f_rate=3&lpw=&mode=3&pow=1&shum=--&stemp=22"},
      {"fan",
       1,
       {.Mode = "6"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=5&lpw=&mode=0&pow=1&shum=--&stemp=21"},
      {"dry",
       1,
       {.Mode = "2"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=3&lpw=&mode=7&pow=1&shum=--&stemp=21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.power, c.changes), c.query);
  }
}

TEST(AirBaseWrite, RefusesWhatTheUnitCannotTakeBeforeWriting) {
  const std::string model = "ret=OK,model=NOTSUPPORT,en_zone=2,";
  struct Case {
    const char* name;
    Asked changes;
    std::optional<std::string> model;
    std::string result;
  };
  const Case cases[] = {
      {"silent", {.Fan = "B"}, kModel, "fan B: this unit takes A, 3, 5, 7"},
      {"step 2", {.Fan = "4"}, kModel, "fan 4: this unit takes A, 3, 5, 7"},
      {"step 4", {.Fan = "6"}, kModel, "fan 6: this unit takes A, 3, 5, 7"},
      {"two steps: no mid",
       {.Fan = "5"},
       model + "frate_steps=2",
       "fan 5: this unit takes A, 3, 7"},
      {"two steps: high",
       {.Fan = "7"},
       model + "frate_steps=2",
       "f_airside=0&f_auto=0&f_dir=0&f_rate=5&lpw=&mode=1&pow=1&shum=--&stemp=21"},
      {"no automatic fan",
       {.Fan = "A"},
       model + "en_frate_auto=0",
       "fan A: this unit takes 3, 5, 7"},
      {"linear zones",
       {.Fan = "7"},
       model + "en_linear_zone=1",
       "fan 7: this unit takes A (its zones set the fan speed)"},
      {"linear zones, auto",
       {.Fan = "A"},
       model + "en_linear_zone=1",
       "f_airside=0&f_auto=1&f_dir=0&f_rate=1&lpw=&mode=1&pow=1&shum=--&stemp=21"},
      {"no dry",
       {.Mode = "2"},
       model + "en_dry=0",
       "mode 2: this unit takes 0, 1, 3, 4, 6, 7 (it has no Dehumidify)"},
      {"no model read",
       {.Fan = "5"},
       std::nullopt,
       "f_airside=0&f_auto=0&f_dir=0&f_rate=3&lpw=&mode=1&pow=1&shum=--&stemp=21"},
      {"the rate held",
       {.Fan = "3"},
       model + "en_linear_zone=1",
       "f_airside=0&f_auto=0&f_dir=0&f_rate=1&lpw=&mode=1&pow=1&shum=--&stemp=21"},
  };
  // At its low rate, so that any other rate is a change.
  std::string low = kControl;
  low.replace(low.find("f_rate=3"), 8, "f_rate=1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(1, c.changes, low, c.model), c.result);
  }
}

TEST(AirBaseWrite, WhatTheUnitLeftOut) {
  const std::string base = "ret=OK,pow=1,mode=2,stemp=22,f_rate=5,f_auto=0";
  struct Case {
    std::string reply;
    Asked changes;
    std::string result;
  };
  const Case cases[] = {
      {"ret=OK,pow=1,stemp=22,f_rate=5",
       {},
       "cannot write back the control settings: the unit reported no mode"},
      {"ret=OK,mode=2,stemp=22,f_rate=5",
       {},
       "cannot write back the control settings: the unit reported no power"},
      {"ret=OK,pow=1,mode=2,stemp=22",
       {},
       "cannot write back the control settings: the unit reported no fan rate"},
      {"ret=OK,pow=1,mode=2,stemp=22",
       {.Fan = "A"},
       "cannot write back the control settings: the unit reported no fan rate"},
      {"ret=OK,pow=1,mode=2,stemp=22",
       {.Fan = "7"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=5&lpw=&mode=2&pow=1&shum=--&stemp=22"},
      {"ret=OK,pow=1,mode=2,f_rate=5",
       {},
       "cannot write back the control settings: the unit reported no target temperature"},
      {"ret=OK,pow=1,mode=2,f_rate=5",
       {.Temperature = "22"},
       "f_airside=0&f_auto=0&f_dir=0&f_rate=5&lpw=&mode=2&pow=1&shum=--&stemp=22.0"},
      // What the unit sent goes back as it came.
      {base + ",f_airside=1,f_dir=3,shum=50",
       {},
       "f_airside=1&f_auto=0&f_dir=3&f_rate=5&lpw=&mode=2&pow=1&shum=50&stemp=22"},
      {"ret=OK,pow=0,mode=0,stemp=--,f_rate=1,f_auto=1",
       {},
       "f_airside=0&f_auto=1&f_dir=0&f_rate=1&lpw=&mode=0&pow=1&shum=--&stemp=--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(written(1, c.changes, c.reply), c.result);
  }
}

TEST(AirBaseZones, ListsKeepTheirBytes) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"", {""}},
      {";", {"", ""}},
      {"Living;Kitchen", {"Living", "Kitchen"}},
      {"%4c%69%76%3b%4b%69", {"Liv", "Ki"}},
      {"1%3b0%3B1;0", {"1", "0", "1", "0"}},
      {"a+b%2c", {"a+b,"}},
      {"1;2;3;4;5;6;7;8", {"1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EncodedList list;
    ASSERT_FALSE(EncodedList::Parse(c.text, list));
    std::vector<std::string> items;
    for (std::size_t i = 0; i < list.size(); ++i) items.push_back(list.at(i));
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(list.Text(), c.text);
  }
  EncodedList list;
  EXPECT_EQ(EncodedList::Parse("a;%zz", list).Message(), "invalid URL escape \"%zz\"");
  EXPECT_EQ(EncodedList::Parse("a%4", list).Message(), "invalid URL escape \"%4\"");
  EXPECT_EQ(EncodedList::Parse("1;2;3;4;5;6;7;8;9", list).Message(), "more than 8 zones in a list");

  // A changed item takes the form the unit gave it; bytes that would end
  // the value or the query are always encoded.
  ASSERT_FALSE(EncodedList::Parse("%31;0;%4b%69;Bed;Liv%69ng", list));
  list.set(0, "0");
  list.set(1, "1");
  list.set(2, "Ko");
  list.set(3, "Bed 2&=");
  list.set(4, "Living");
  EXPECT_EQ(list.Text(), "%30;1;%4b%6f;Bed%202%26%3d;Liv%69ng");
}

// A zone reply as the adapters send it: every byte of the names encoded,
// the states' ";" encoded, 8 slots with unused ones named "-".
const std::string kZoneReply =
    "ret=OK,zone_name=" + encodedAll("Living;Kitchen;Bed 2;Küche;-;-;-;Zone8") +
    ",zone_onoff=1%3b0%3b1%3b0%3b0%3b0%3b0%3b1";

TEST(AirBaseZones, ShowsTheZonesInUse) {
  struct Case {
    std::string reply;
    std::optional<std::int64_t> inUse;
    std::string shown;
  };
  const Case cases[] = {
      {kZoneReply, std::nullopt, "Zones: Living on, Kitchen off, Bed 2 on, Küche off, Zone8 on"},
      {kZoneReply, 4, "Zones: Living on, Kitchen off, Bed 2 on, Küche off"},
      {kZoneReply, 2, "Zones: Living on, Kitchen off"},
      {kZoneReply, 0, ""},
      {"ret=OK,zone_name=-;-,zone_onoff=0;0", std::nullopt, ""},
      {"ret=OK,zone_name=Zone%201;Zone%202,zone_onoff=0;1", 12, "Zones: Zone 1 off, Zone 2 on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ZoneLists lists;
    Zones zones;
    ASSERT_FALSE(lists.populate(replyOf(c.reply), c.inUse, zones));
    EXPECT_EQ(zones.String(), c.shown);
  }

  struct Fault {
    std::string reply;
    std::string error;
  };
  const Fault faults[] = {
      {"ret=NG", "device returned error ret=NG"},
      {"ret=OK,zone_onoff=1", "zone reply without zone_name"},
      {"ret=OK,zone_name=a;b", "zone reply without zone_onoff"},
      {"ret=OK,zone_name=a;b,zone_onoff=1", "zone_onoff holds 1 states for 2 zones"},
      {"ret=OK,zone_name=a;b,zone_onoff=1;x", "unknown zone state: \"x\""},
      {"ret=OK,zone_name=a%2,zone_onoff=1", "zone_name: invalid URL escape \"%2\""},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.reply);
    ZoneLists lists;
    Zones zones;
    EXPECT_EQ(lists.populate(replyOf(f.reply), std::nullopt, zones).Message(), f.error);
  }
}

TEST(AirBaseZones, NamesCompareWithoutCaseForAsciiLettersOnly) {
  Zone kitchen{"Kitchen"};
  Zone kueche{"Küche"};
  EXPECT_TRUE(kitchen.Named("kitchen"));
  EXPECT_TRUE(kitchen.Named("KITCHEN"));
  EXPECT_FALSE(kitchen.Named("Kitchen "));
  EXPECT_FALSE(kitchen.Named("Kitche"));
  EXPECT_TRUE(kueche.Named("KüCHE"));
  EXPECT_FALSE(kueche.Named("KÜCHE"));
}

TEST(AirBaseZones, TheWriteSendsEveryListAsItCame) {
  ZoneLists lists;
  Zones zones;
  ASSERT_FALSE(lists.populate(replyOf(kZoneReply + ",lztemp_c=25%3b25,lztemp_h=20;21"), 4, zones));
  zones.InUse[1].On = true;   // Kitchen
  zones.InUse[2].On = false;  // Bed 2
  std::string query;
  ASSERT_FALSE(lists.urlValues(zones, query));
  EXPECT_EQ(query, "zone_name=" + encodedAll("Living;Kitchen;Bed 2;Küche;-;-;-;Zone8") +
                       "&zone_onoff=1%3b1%3b0%3b0%3b0%3b0%3b0%3b1&lztemp_c=25%3b25&lztemp_h=20;21");

  // A list sent with a byte that would change the query cannot go back.
  ASSERT_FALSE(lists.populate(replyOf("ret=OK,zone_name=Bed 2;a&b,zone_onoff=1;0"), 2, zones));
  EXPECT_EQ(lists.urlValues(zones, query).Message(),
            "zone_name cannot go back to the unit as it came: \"Bed 2;a&b\"");
  // Only the zones read go back: one more or one fewer is no write of them.
  zones.InUse.pop_back();
  EXPECT_EQ(lists.urlValues(zones, query).Message(), "the zones to write are not the zones read");
}

}  // namespace
}  // namespace daikin::airbase

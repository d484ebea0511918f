#include "cmd/brisko-sim/endpoints.hpp"
#include "cmd/brisko-sim/kinds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "tests/sim/reply_pairs.hpp"

namespace sim {
namespace {

Unit makeUnit(const std::string& state = "", bool placeholders = true) {
  ControlSettings settings;
  if (!state.empty()) {
    EXPECT_TRUE(ApplyControl(settings, *ParseQuery(state), Missing::kKeep)) << state;
  }
  Identity identity;
  identity.mac = "409F38D107AC";
  return Unit(identity, settings, 42, 14 * 60, placeholders);
}

bool isDayPower(const std::string& value) {
  size_t elements = 1;
  for (char c : value) {
    if (c == '/') {
      ++elements;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return elements == 24 && value.find("//") == std::string::npos && value.front() != '/' &&
         value.back() != '/';
}

TEST(Endpoints, EveryReplyIsOneLineOfPairs) {
  struct Case {
    std::string path;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"/common/basic_info", {"ret", "type", "reg", "ver", "rev", "name", "mac", "adp_kind"}},
      {"/aircon/get_control_info",
       {"ret", "pow", "mode", "stemp", "shum", "f_rate", "f_dir", "dt1", "dt7", "dh1", "dh7"}},
      {"/aircon/get_sensor_info", {"ret", "htemp", "hhum", "otemp", "err", "cmpfreq"}},
      {"/aircon/get_day_power_ex",
       {"ret", "curr_day_heat", "prev_1day_heat", "curr_day_cool", "prev_1day_cool"}},
      {"/aircon/get_day_power_ex?days=2", {"ret", "curr_day_cool"}},
      {"/aircon/get_model_info", {"ret", "model", "type", "pv", "cpv", "s_fdir", "en_frate"}},
      {"/aircon/get_week_power", {"ret", "today_runtime", "datas"}},
      {"/aircon/get_week_power_ex", {"ret", "s_dayw", "week_heat", "week_cool"}},
      {"/aircon/get_year_power", {"ret", "previous_year", "this_year"}},
      {"/aircon/get_year_power_ex",
       {"ret", "curr_year_heat", "prev_year_heat", "curr_year_cool", "prev_year_cool"}},
      {"/aircon/get_demand_control", {"ret", "type", "en_demand", "mode", "max_pow"}},
      {"/common/get_datetime", {"ret", "sta", "cur", "reg", "dst", "zone"}},
      {"/common/get_datetime?cur=", {"ret", "cur"}},
      {"/common/get_remote_method", {"ret", "method", "notice_ip_int", "notice_sync_int"}},
      {"/aircon/get_remote_method", {"ret", "method", "notice_ip_int", "notice_sync_int"}},
  };
  Unit unit = makeUnit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto pairs = Get(unit, c.path);
    EXPECT_EQ(pairs["ret"], "OK");
    EXPECT_TRUE(Handle(unit, "GET", c.path).reply.Text().starts_with("ret=OK,"));
    for (const auto& key : c.keys) EXPECT_EQ(pairs.count(key), 1u) << key;
  }
  auto power = Get(unit, "/aircon/get_day_power_ex");
  for (const char* key : {"curr_day_heat", "prev_1day_heat", "curr_day_cool", "prev_1day_cool"}) {
    EXPECT_TRUE(isDayPower(power[key])) << key << "=" << power[key];
  }
}

// The parts of a "/"-separated series, as numbers.
int sum(const std::vector<int>& values) { return std::accumulate(values.begin(), values.end(), 0); }

TEST(Endpoints, ClockAsUnitsWriteIt) {
  Unit unit = makeUnit();
  unit.SetClock({std::chrono::year(2023) / 8 / 27, 21, 54, 1});
  EXPECT_EQ(Handle(unit, "GET", "/common/get_datetime").reply.Text(),
            "ret=OK,sta=2,cur=2023/8/27 21:54:1,reg=eu,dst=1,zone=313");
}

// Every energy reply reads the one record: on 2 March the week reaches back
// into February, and March so far is yesterday and today.
TEST(Endpoints, EnergyRepliesAgree) {
  Unit unit = makeUnit();
  unit.SetClock({std::chrono::year(2024) / 3 / 2, 14, 0, 0});
  auto day = Get(unit, "/aircon/get_day_power_ex");
  int today_heat = sum(SeriesOf(day["curr_day_heat"]));
  int today_cool = sum(SeriesOf(day["curr_day_cool"]));
  int yesterday = sum(SeriesOf(day["prev_1day_heat"])) + sum(SeriesOf(day["prev_1day_cool"]));

  auto week = Get(unit, "/aircon/get_week_power");
  EXPECT_EQ(week["today_runtime"], std::to_string(unit.climate().RuntimeMinutesToday()));
  std::vector<int> datas = SeriesOf(week["datas"]);
  ASSERT_EQ(datas.size(), 7u);
  EXPECT_EQ(datas[6], (today_heat + today_cool) * 100);
  EXPECT_EQ(datas[5], yesterday * 100);

  auto week_ex = Get(unit, "/aircon/get_week_power_ex");
  EXPECT_EQ(week_ex["s_dayw"], "6");  // a Saturday
  std::vector<int> heat = SeriesOf(week_ex["week_heat"]);
  std::vector<int> cool = SeriesOf(week_ex["week_cool"]);
  ASSERT_EQ(heat.size(), 14u);
  ASSERT_EQ(cool.size(), 14u);
  EXPECT_EQ(heat[0], today_heat);
  EXPECT_EQ(cool[0], today_cool);
  for (size_t ago = 0; ago < 7; ++ago) {
    EXPECT_EQ((heat[ago] + cool[ago]) * 100, datas[6 - ago]) << ago;
  }

  auto year = Get(unit, "/aircon/get_year_power");
  EXPECT_EQ(SeriesOf(year["previous_year"]).size(), 12u);
  std::vector<int> this_year = SeriesOf(year["this_year"]);
  ASSERT_EQ(this_year.size(), 3u);
  EXPECT_EQ(this_year[2], (datas[5] + datas[6] + 500) / 1000);

  auto year_ex = Get(unit, "/aircon/get_year_power_ex");
  std::vector<int> year_heat = SeriesOf(year_ex["curr_year_heat"]);
  std::vector<int> year_cool = SeriesOf(year_ex["curr_year_cool"]);
  ASSERT_EQ(year_heat.size(), 12u);
  ASSERT_EQ(year_cool.size(), 12u);
  EXPECT_EQ(year_heat[2] + year_cool[2], (datas[5] + datas[6]) / 100);
  // 25 to 29 February are in the week and in February.
  EXPECT_GE(year_heat[1] + year_cool[1],
            (datas[0] + datas[1] + datas[2] + datas[3] + datas[4]) / 100);
  for (size_t month = 3; month < 12; ++month) EXPECT_EQ(year_heat[month] + year_cool[month], 0);
  EXPECT_EQ(SeriesOf(year_ex["prev_year_cool"]).size(), 12u);
}

TEST(Endpoints, IdentityAsUnitsSendIt) {
  ControlSettings settings;
  Identity identity{"Ma chambre, été=1", "2_6_0", "F45236EA", "A408EACC91D4"};
  Unit unit(identity, settings, 1, 0, true);
  auto pairs = Get(unit, "/common/basic_info");
  EXPECT_EQ(pairs["name"], "%4d%61%20%63%68%61%6d%62%72%65%2c%20%c3%a9%74%c3%a9%3d%31");
  EXPECT_EQ(pairs["ver"], "2_6_0");
  EXPECT_EQ(pairs["rev"], "F45236EA");
  EXPECT_EQ(pairs["mac"], "A408EACC91D4");
  EXPECT_EQ(pairs["type"], "aircon");
  EXPECT_EQ(pairs["method"], "home only");
}

TEST(Endpoints, PlaceholdersAsRealUnitsSendThem) {
  struct Case {
    std::string state;
    bool placeholders;
    std::string path, key, want;
  };
  const std::string sensor = "/aircon/get_sensor_info";
  const std::string control = "/aircon/get_control_info";
  const std::string kNumber = "a number";
  const Case cases[] = {
      {"pow=0", true, sensor, "otemp", "-"},
      {"pow=0", false, sensor, "otemp", kNumber},
      {"pow=1", true, sensor, "otemp", kNumber},
      {"mode=6", true, control, "stemp", "--"},
      {"mode=6", true, control, "shum", "--"},
      {"mode=6", true, control, "b_stemp", "--"},
      {"mode=6", false, control, "stemp", "25.0"},
      {"mode=6", false, control, "shum", "0"},
      {"mode=2", true, control, "stemp", "M"},
      {"mode=2", true, control, "dt2", "M"},
      {"mode=2", true, control, "shum", "50"},
      {"mode=2", false, control, "stemp", "25.0"},
      {"mode=2", false, control, "dt2", "25.0"},
      {"mode=3", true, control, "stemp", "24.0"},
      {"mode=3", true, control, "dt2", "M"},
      {"mode=3", true, control, "dh7", "AUTO"},
      {"mode=3", false, control, "dh7", "0"},
      {"mode=3", true, control, "dh2", "50"},
      {"mode=4&stemp=21.5", true, control, "stemp", "21.5"},
      {"mode=4&stemp=21.5", true, control, "dt4", "21.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state + (c.placeholders ? " with placeholders " : " plain ") + c.key);
    Unit unit = makeUnit(c.state, c.placeholders);
    std::string got = Get(unit, c.path)[c.key];
    if (c.want == kNumber) {
      // The outside temperature comes from the seed.
      EXPECT_NE(got.find_first_of("0123456789"), std::string::npos) << got;
      EXPECT_NE(got.find('.'), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(Endpoints, SetControlInfoAppliesOrRefuses) {
  const std::string kWrite = "pow=0&mode=4&f_rate=B&f_dir=2&stemp=25.0&shum=0";
  struct Case {
    std::string method, target, reply;
    bool changes;
    std::string body = "";
    bool getOnly = false;  // --get-only
  };
  const Case cases[] = {
      {"GET", "/aircon/set_control_info?pow=0&mode=4&f_rate=B&f_dir=2&stemp=25.0&shum=0",
       "ret=OK,adv=", true},
      {"GET", "/aircon/set_control_info?pow=0&mode=4&stemp=N/A&shum=0", "ret=PARAM NG", false},
      {"GET", "/aircon/set_control_info?pow=0&mode=4&f_rate=B&shum=0", "ret=PARAM NG", false},
      {"GET", "/aircon/set_control_info", "ret=PARAM NG", false},
      {"GET", "/aircon/set_control_info?", "ret=PARAM NG", false},
      // By POST, in the body as daikin-controller sends it, or in the query.
      {"POST", "/aircon/set_control_info?pow=0&mode=4&f_rate=B&f_dir=2&stemp=25.0&shum=0",
       "ret=OK,adv=", true},
      {"POST", "/aircon/set_control_info", "ret=OK,adv=", true, kWrite},
      {"POST", "/aircon/set_control_info?pow=1", "ret=OK,adv=", true, kWrite},
      {"PUT", "/aircon/set_control_info", "ret=PARAM NG", false, kWrite},
      {"POST", "/aircon/set_control_info", "ret=PARAM NG", false, kWrite, true},
      {"POST", "/aircon/set_control_info", "ret=PARAM NG", false, "pow=0&mode=4&x=%z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + " " + c.body);
    Unit unit = makeUnit();
    if (c.getOnly) {
      Model model;
      model.get_only = true;
      unit.SetModel(model);
    }
    std::string before = Handle(unit, "GET", "/aircon/get_control_info").reply.Text();
    Answer answer = Handle(unit, c.method, c.target, c.body);
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.reply.Text(), c.reply);
    auto after = Get(unit, "/aircon/get_control_info");
    if (c.changes) {
      EXPECT_EQ(after["pow"], "0");
      EXPECT_EQ(after["mode"], "4");
      EXPECT_EQ(after["stemp"], "25.0");
      EXPECT_EQ(after["f_rate"], "B");
      EXPECT_EQ(after["f_dir"], "2");
      EXPECT_EQ(Get(unit, "/common/basic_info")["pow"], "0");
    } else {
      EXPECT_EQ(Handle(unit, "GET", "/aircon/get_control_info").reply.Text(), before);
    }
  }
}

// Away mode as pydaikin reads and sets it (its captured get_holiday reply
// is ret=OK,en_hol=0); basic_info's en_hol follows.
TEST(Endpoints, HolidayIsReadAndSet) {
  Unit unit = makeUnit();
  EXPECT_EQ(Handle(unit, "GET", "/common/get_holiday").reply.Text(), "ret=OK,en_hol=0");
  struct Step {
    std::string method, target, body, reply, en_hol;
  };
  const Step steps[] = {
      {"GET", "/common/set_holiday?en_hol=1", "", "ret=OK", "1"},
      {"GET", "/common/set_holiday?en_hol=2", "", "ret=PARAM NG", "1"},
      {"GET", "/common/set_holiday", "", "ret=PARAM NG", "1"},
      {"POST", "/common/set_holiday", "en_hol=0", "ret=OK", "0"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.target + " " + step.body);
    EXPECT_EQ(Handle(unit, step.method, step.target, step.body).reply.Text(), step.reply);
    EXPECT_EQ(Get(unit, "/common/get_holiday")["en_hol"], step.en_hol);
    EXPECT_EQ(Get(unit, "/common/basic_info")["en_hol"], step.en_hol);
  }
}

TEST(Endpoints, UnknownPathsAnswerAnError) {
  Unit unit = makeUnit();
  for (const char* target :
       {"/", "/common/basic_info/", "/aircon/get_control", "/COMMON/BASIC_INFO",
        "/common/basic%5finfo", "*", "http://x/common/basic_info"}) {
    SCOPED_TRACE(target);
    Answer answer = Handle(unit, "GET", target);
    EXPECT_EQ(answer.status, 404u);
    EXPECT_EQ(answer.reply.Text(), "ret=NG");
  }
}

}  // namespace
}  // namespace sim

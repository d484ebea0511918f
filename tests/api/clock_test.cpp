// A unit's clock: the record of get_datetime, the time notify_date_time
// sends, the handle's clock for each kind that has one against a scripted
// HTTP server on loopback, and the energy read of a unit without a clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/daikin.hpp"
#include "api/key_value/reply.hpp"
#include "api/records/clock_info.hpp"
#include "tests/support/await.hpp"
#include "tests/support/fake_peer.hpp"

namespace daikin {
namespace {

using support::Await;
using support::FakePeer;
using support::HttpReply;
using support::Step;

Step reply(const std::string& body) { return Step::Reply(HttpReply(body)); }
Step notFound() { return Step::Reply(HttpReply("", "404 Not Found")); }

TEST(ClockInfo, ReadsWhetherTheUnitWasToldTheTime) {
  struct Case {
    std::string reply;
    bool notSet;
    std::string current;
  };
  const Case cases[] = {
      // pydaikin pull request #161: a unit kept from its cloud.
      {"ret=OK,sta=0,cur=-", true, "-"},
      // pydaikin's capture.
      {"ret=OK,sta=2,cur=2023/8/27 21:54:1,reg=eu,dst=1,zone=313", false, "2023/8/27 21:54:1"},
      {"ret=OK,sta=1,cur=2026/1/4 9:5:7", false, "2026/1/4 9:5:7"},
      // Nothing says the clock is not set.
      {"ret=OK,cur=2026/1/4 9:5:7", false, "2026/1/4 9:5:7"},
      {"ret=OK,sta=00", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ReplyMap pairs;
    ASSERT_FALSE(detail::parseResponse(c.reply, pairs));
    ClockInfo clock;
    ASSERT_FALSE(clock.populate(pairs));
    EXPECT_EQ(clock.NotSet, c.notSet);
    EXPECT_EQ(clock.Current, c.current);
  }
  ReplyMap refused;
  ASSERT_FALSE(detail::parseResponse("ret=NG,sta=0", refused));
  ClockInfo clock;
  EXPECT_EQ(clock.populate(refused).Message(), "device returned error ret=NG");
}

TEST(ClockQuery, IsTheMomentInUtcAsPydaikinSendsIt) {
  using std::chrono::sys_days;
  using namespace std::chrono_literals;
  struct Case {
    std::chrono::system_clock::time_point utc;
    std::string query;
  };
  const Case cases[] = {
      {sys_days{std::chrono::year(2026) / 1 / 4} + 9h + 5min + 7s,
       "date=2026/01/04&zone=GMT&time=09:05:07"},
      {sys_days{std::chrono::year(2024) / 2 / 29} + 23h + 59min + 59s + 999ms,
       "date=2024/02/29&zone=GMT&time=23:59:59"},
      {sys_days{std::chrono::year(1970) / 1 / 1}, "date=1970/01/01&zone=GMT&time=00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClockQuery(c.utc), c.query);
}

const std::string kBasic = "ret=OK,type=aircon,ver=1_2_54,rev=1A2B3C,name=%4C%69%76%69%6E%67";
const std::string kUnset = "ret=OK,sta=0,cur=-,reg=eu,dst=1,zone=313";
const std::string kSet = "ret=OK,sta=1,cur=2026/1/4 9:5:7,reg=eu,dst=1,zone=313";
const auto kMoment = std::chrono::sys_days{std::chrono::year(2026) / 1 / 4} +
                     std::chrono::hours(9) + std::chrono::minutes(5) + std::chrono::seconds(7);

// Classic units and AirBase units keep their clock at the same paths, the
// AirBase ones under /skyfi; a refused write is an error.
TEST(DaikinClock, ReadsAndSetsTheClockOfEachKindThatHasOne) {
  struct Case {
    const char* kind;
    std::vector<Step> found;  // the replies that find the unit's kind
    std::string prefix;
  };
  const Case cases[] = {
      {"classic", {reply(kBasic)}, ""},
      {"airbase", {notFound(), notFound(), reply(kBasic)}, "/skyfi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<Step> steps = c.found;
    for (const std::string& body :
         {kUnset, std::string("ret=OK"), kSet, std::string("ret=PARAM NG")}) {
      steps.push_back(reply(body));
    }
    FakePeer peer(steps);
    Daikin unit(peer.Address());
    EXPECT_FALSE(unit.HasClock());  // the kind is not known yet
    ASSERT_FALSE(Await(unit.Read({.Identity = true})));
    ASSERT_TRUE(unit.HasClock());
    ClockInfo clock;
    ASSERT_FALSE(Await(unit.GetClock(clock)));
    EXPECT_TRUE(clock.NotSet);
    ASSERT_FALSE(Await(unit.SetClock(kMoment)));
    ASSERT_FALSE(Await(unit.GetClock(clock)));
    EXPECT_FALSE(clock.NotSet);
    EXPECT_EQ(Await(unit.SetClock(kMoment)).Message(), "device returned error ret=PARAM NG");
    std::vector<std::string> targets = peer.Targets();
    ASSERT_EQ(targets.size(), c.found.size() + 4);
    EXPECT_EQ(std::vector<std::string>(targets.end() - 4, targets.end()),
              (std::vector<std::string>{
                  c.prefix + "/common/get_datetime",
                  c.prefix + "/common/notify_date_time?date=2026/01/04&zone=GMT&time=09:05:07",
                  c.prefix + "/common/get_datetime",
                  c.prefix + "/common/notify_date_time?date=2026/01/04&zone=GMT&time=09:05:07",
              }));
  }
}

// A unit that keeps no energy figures answers its energy read with ret=NG:
// its other records are read, its energy is none, and the read succeeds.
// Any other answer that is no figure still fails the read.
TEST(DaikinClock, AnEnergyReadAnsweredNgWithholdsTheFiguresAndIsNoFailure) {
  auto unitAnswering = [](std::string energy) {
    return [energy](const std::string& head) {
      std::string target = support::RequestTarget(head);
      if (target == "/common/basic_info") return reply(kBasic);
      if (target == "/aircon/get_control_info") return reply("ret=OK,pow=1,mode=3,stemp=22.0");
      if (target == "/aircon/get_sensor_info") return reply("ret=OK,htemp=24.0");
      return reply(energy);
    };
  };
  FakePeer withheld(unitAnswering("ret=NG"));
  Daikin unit(withheld.Address());
  ASSERT_FALSE(Await(unit.Read(RecordSet::All())));
  ASSERT_TRUE(unit.PowerInfo);
  EXPECT_TRUE(unit.PowerInfo->Withheld);
  EXPECT_EQ(unit.PowerInfo->String(),
            "Power consumption cooling: N/A kWh\nPower consumption heating: N/A kWh");
  ASSERT_TRUE(unit.SensorInfo);

  for (const char* energy : {"ret=PARAM NG", "ret=OK,curr_day_cool=1/2"}) {
    SCOPED_TRACE(energy);
    FakePeer peer(unitAnswering(energy));
    Daikin other(peer.Address());
    EXPECT_TRUE(Await(other.Read(RecordSet::All())));
    EXPECT_FALSE(other.PowerInfo && other.PowerInfo->Withheld);
  }
}

}  // namespace
}  // namespace daikin

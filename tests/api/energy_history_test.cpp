// A unit's energy history: each form of reply read into days and months,
// their dates, this year's sum, and the reads of each kind against a
// scripted HTTP server on loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "api/classic/history_replies.hpp"
#include "api/daikin.hpp"
#include "api/dsiot/history.hpp"
#include "api/dsiot/records.hpp"
#include "api/key_value/reply.hpp"
#include "api/records/clock_info.hpp"
#include "tests/support/await.hpp"
#include "tests/support/fake_peer.hpp"

namespace daikin {
namespace {

using std::chrono::year;
using std::chrono::year_month_day;
using support::Await;
using support::FakePeer;
using support::HttpReply;
using support::Step;

using Wh = std::optional<std::int64_t>;
// An absent reading, kept apart from zero: a unit that used nothing reports 0, one that cannot say
// yields this.
constexpr Wh kNone = std::nullopt;

// Builds the expected amounts for a reply that tells cooling from heating. The total exists only
// if both parts do: split(700, 100) totals 800, while split(kNone, 200) has no total rather than
// 200.
EnergyAmounts split(Wh cooling, Wh heating) {
  Wh total = cooling && heating ? Wh(*cooling + *heating) : kNone;
  return {cooling, heating, total};
}
// The expected amounts of a plain reply, which gives one figure: cooling and heating stay unknown
// instead of being shown as zero.
EnergyAmounts total(Wh wattHours) { return {kNone, kNone, wattHours}; }

// Writes a list as the classic replies send it: repeated("2", 3) gives "2/2/2". The separator goes
// before each item but the first, because a trailing one would add an empty value to the list.
std::string repeated(const std::string& count, int times) {
  std::string list;
  for (int i = 0; i < times; ++i) list += (i ? "/" : "") + count;
  return list;
}

// A classic reply through its form's fill: the history, or the error.
struct Filled {
  // Holds what the form had filled in by the time it returned, so after an error it may be partial
  // or empty.
  EnergyHistory history;
  std::string error;
};
// Runs the two stages a classic reply goes through: splitting the body into keys and values, then
// the form's own reading of them. An Error that tests true is a failure, and the first one ends
// the run, so the form never sees a reply that did not parse.
Filled fill(Error (*form)(const ReplyMap&, EnergyHistory&), const std::string& body) {
  ReplyMap reply;
  Filled filled;
  if (auto err = detail::parseResponse(body, reply)) {
    filled.error = err.Message();
    return filled;
  }
  // Errors of both stages land in the same string, so a table row need not say which stage is
  // expected to refuse the body.
  if (auto err = form(reply, filled.history)) filled.error = err.Message();
  return filled;
}

// Each form with a reply as the sources show it, and with what a unit may
// send besides: a list it lacks, "-", a list too short or too long, counts
// that are no reading, text that is no count.
TEST(HistoryReplies, EachFormIsReadIntoWattHoursOrRefusedNamingTheReply) {
  // The lists arrive newest first and come out oldest first, so sent index i ends at 13 - i. The
  // lone 5 at index 5 here is expected at Periods[8]. Counts are tenths of a kWh: 5 becomes 500
  // Wh.
  const std::string heat = "1/1/1/1/1/5/2/1/1/1/1/2/1/1";  // openHAB's sample, today first
  const std::string cool = "0/0/0/0/0/0/0/0/0/0/0/0/0/7";
  // The two lists differ at both ends, so a swap of heating and cooling or a missed reversal
  // shows: the cooling 7 sent last must come out first, as 700 Wh.
  Filled week =
      fill(detail::fillWeekPowerEx, "ret=OK,s_dayw=0,week_heat=" + heat + ",week_cool=" + cool);
  ASSERT_EQ(week.error, "");
  // Fatal on a wrong size, since front(), back() and the index 8 below would otherwise read
  // outside the vector.
  ASSERT_EQ(week.history.Days.Periods.size(), 14u);
  EXPECT_TRUE(week.history.Days.Split);
  EXPECT_EQ(week.history.Days.Periods.front(), split(700, 100));  // 13 days ago
  EXPECT_EQ(week.history.Days.Periods[8], split(0, 500));
  EXPECT_EQ(week.history.Days.Periods.back(), split(0, 100));  // today
  EXPECT_EQ(week.history.UnitWeekday, std::chrono::Sunday);

  // pydaikin's captures.
  Filled plainWeek = fill(detail::fillWeekPower,
                          "ret=OK,today_runtime=38,datas=5700/4000/6100/3900/2200/3400/400");
  // The plain week differs from the _ex one in two ways: it is already oldest first, with today's
  // 400 at the end, and its counts are Wh, taken unscaled.
  ASSERT_EQ(plainWeek.error, "");
  EXPECT_FALSE(plainWeek.history.Days.Split);
  EXPECT_EQ(plainWeek.history.Days.Periods.front(), total(5700));
  EXPECT_EQ(plainWeek.history.Days.Periods.back(), total(400));
  Filled plainYear = fill(detail::fillYearPower,
                          "ret=OK,previous_year=7/0/1/0/1/21/57/24/2/0/0/2,"
                          "this_year=4/0/0/0/1/18/40/53");
  ASSERT_EQ(plainYear.error, "");
  // This year's list may be shorter than twelve: eight values are January to August, and index 7
  // is August's 53 kWh, or 53000 Wh. The plain year counts in whole kWh, unlike the tenths of the
  // _ex year.
  ASSERT_EQ(plainYear.history.ThisYear.Periods.size(), 8u);
  EXPECT_EQ(plainYear.history.ThisYear.Periods[7], total(53000));
  EXPECT_EQ(plainYear.history.LastYear.Periods[6], total(57000));

  Filled year =
      fill(detail::fillYearPowerEx,
           "ret=OK,curr_year_heat=" + repeated("3", 12) + ",prev_year_heat=" + repeated("0", 12) +
               ",curr_year_cool=" + repeated("12", 12) + ",prev_year_cool=" + repeated("1", 12));
  // Months run from January on and are not reversed. Tenths of a kWh again: cooling 12 is 1200 Wh
  // and heating 3 is 300 Wh.
  ASSERT_EQ(year.error, "");
  EXPECT_EQ(year.history.ThisYear.Periods[0], split(1200, 300));
  EXPECT_EQ(year.history.LastYear.Periods[11], split(100, 0));

  struct Case {
    std::string name;
    Error (*form)(const ReplyMap&, EnergyHistory&);
    std::string body;
    std::vector<EnergyAmounts> days;  // or the months of this year
    // Empty means the reply must be read without error. Otherwise it is the whole message,
    // compared exactly, including the path, key and index it names.
    std::string error;
  };
  const std::string fourteen = repeated("2", 14);
  // Fourteen days without readings, which is not the same as no days: a list sent as "-" keeps its
  // length, while lists that are missing altogether leave the series empty.
  const std::vector<EnergyAmounts> noDays(14, split(kNone, kNone));
  // Two kinds of bad input are told apart. A whole number out of range (negative, over the limit,
  // or too large for 64 bits) only blanks its own entry; text that is no whole number, or a list
  // of the wrong length, refuses the reply. The limits are inclusive: 1000000 Wh for a day and
  // 31000 kWh for a month are still readings. "-0" reads as 0 and "+5" as 5.
  const Case cases[] = {
      {"no cooling list: none of it, heating as sent", detail::fillWeekPowerEx,
       "ret=OK,week_heat=" + fourteen, std::vector<EnergyAmounts>(14, split(kNone, 200)), ""},
      {"neither list: no days", detail::fillWeekPowerEx, "ret=OK,s_dayw=3", {}, ""},
      {"a list of -: no readings", detail::fillWeekPowerEx, "ret=OK,week_heat=-,week_cool=-",
       noDays, ""},
      {"- among the days", detail::fillWeekPowerEx,
       "ret=OK,week_heat=-/" + repeated("2", 13) + ",week_cool=" + fourteen,
       [] {
         std::vector<EnergyAmounts> days(14, split(200, 200));
         // Heating's "-" was sent first, so after the reversal it belongs to the last day. Cooling
         // keeps its 200 there, but the total is unknown.
         days.back() = split(200, kNone);  // today, the first sent
         return days;
       }(),
       ""},
      {"negative, absurd and beyond 64 bits: no reading",
       detail::fillWeekPower,
       "ret=OK,datas=-1/1000001/1000000/99999999999999999999/0/-0/+5",
       {total(kNone), total(kNone), total(1'000'000), total(kNone), total(0), total(0), total(5)},
       ""},
      {"a month past 31,000 kWh is no reading",
       detail::fillYearPower,
       "ret=OK,this_year=31000/31001,previous_year=" + repeated("0", 12),
       {total(31'000'000), total(kNone)},
       ""},
      {"too few days",
       detail::fillWeekPowerEx,
       "ret=OK,week_heat=" + repeated("2", 13),
       {},
       "/aircon/get_week_power_ex: week_heat holds 13 values, not 14"},
      {"too many days",
       detail::fillWeekPowerEx,
       "ret=OK,week_cool=" + repeated("2", 15),
       {},
       "/aircon/get_week_power_ex: week_cool holds 15 values, not 14"},
      {"one day of seven",
       detail::fillWeekPower,
       "ret=OK,datas=5",
       {},
       "/aircon/get_week_power: datas holds 1 value, not 7"},
      {"an empty list",
       detail::fillYearPower,
       "ret=OK,this_year=",
       {},
       "/aircon/get_year_power: this_year[0] is no whole number: \"\""},
      {"thirteen months",
       detail::fillYearPower,
       "ret=OK,this_year=" + repeated("1", 13),
       {},
       "/aircon/get_year_power: this_year holds 13 values, not 1 to 12"},
      {"a month of eleven",
       detail::fillYearPowerEx,
       "ret=OK,prev_year_heat=" + repeated("1", 11),
       {},
       "/aircon/get_year_power_ex: prev_year_heat holds 11 values, not 12"},
      {"a count that is no number",
       detail::fillYearPowerEx,
       "ret=OK,curr_year_cool=1/2/x3/" + repeated("0", 9),
       {},
       "/aircon/get_year_power_ex: curr_year_cool[2] is no whole number: \"x3\""},
      {"a decimal count",
       detail::fillWeekPower,
       "ret=OK,datas=1.5/0/0/0/0/0/0",
       {},
       "/aircon/get_week_power: datas[0] is no whole number: \"1.5\""},
      {"a long text, cut short",
       detail::fillWeekPower,
       "ret=OK,datas=" + std::string(100, 'z'),
       {},
       "/aircon/get_week_power: datas[0] is no whole number: \"zzzzzzzzzzzzzzzzzzzzzzzz\"…"},
      {"a refusal",
       detail::fillYearPower,
       "ret=PARAM NG",
       {},
       "device returned error ret=PARAM NG"},
      {"no ret",
       detail::fillWeekPowerEx,
       "week_heat=" + fourteen,
       {},
       "device returned error ret="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filled filled = fill(c.form, c.body);
    EXPECT_EQ(filled.error, c.error);
    // Refused rows are checked for their message alone; what the history holds after a refusal is
    // not pinned down here.
    if (!c.error.empty()) continue;
    // The form decides which series is compared. The fillYearPowerEx rows all expect errors and
    // never get here; a row where that form succeeds would need its own branch, or it would be
    // compared with Days.
    const EnergySeries& series =
        c.form == detail::fillYearPower ? filled.history.ThisYear : filled.history.Days;
    EXPECT_EQ(series.Periods, c.days);
  }
}

// A weekday that cannot be used is dropped without failing the reply, because the energy figures
// do not depend on it. 7 and -1 sit just outside the valid 0 to 6.
TEST(HistoryReplies, TheWeekdayIsTakenOnlyWhereItIsOne) {
  for (const char* dayw : {"7", "-1", "Mo", ""}) {
    SCOPED_TRACE(dayw);
    Filled filled = fill(detail::fillWeekPowerEx, std::string("ret=OK,s_dayw=") + dayw);
    EXPECT_EQ(filled.error, "");
    EXPECT_FALSE(filled.history.UnitWeekday);
  }
  // The upper end of the range; 0 as Sunday is covered by the week sample above.
  EXPECT_EQ(fill(detail::fillWeekPowerEx, "ret=OK,s_dayw=6").history.UnitWeekday,
            std::chrono::Saturday);
}

// A JSON unit's answers: the week in Wh with cooling beside the total, the
// year in kWh; a tree the unit lacks is no series.
TEST(HistoryReplies, AJsonUnitsWeekAndYearTrees) {
  // Builds a two-part reply and sends it through the real parser. A number in place of a tree
  // stands for that part's rsc code with no content; a tree gets 2000 and is wrapped in its named
  // node.
  auto answers = [](const nlohmann::json& week, const nlohmann::json& year) {
    nlohmann::json body = {{"responses", nlohmann::json::array()}};
    body["responses"].push_back(
        {{"fr", dsiot::kWeekPower}, {"rsc", week.is_number() ? week : nlohmann::json(2000)}});
    if (!week.is_number()) body["responses"].back()["pc"] = {{"pn", "week_power"}, {"pch", week}};
    body["responses"].push_back(
        {{"fr", dsiot::kYearPower}, {"rsc", year.is_number() ? year : nlohmann::json(2000)}});
    if (!year.is_number()) body["responses"].back()["pc"] = {{"pn", "year_power"}, {"pch", year}};
    std::vector<dsiot::Answer> parsed;
    // EXPECT and not ASSERT: gtest's fatal assertions return without a value, which does not
    // compile in a lambda that returns one.
    EXPECT_FALSE(dsiot::parseReply(body.dump(), dsiot::readLeaves(), parsed));
    return parsed;
  };
  // One named value of the tree, as a node with its name under pn and its content under pv.
  auto leaf = [](const char* name, nlohmann::json value) {
    return nlohmann::json{{"pn", name}, {"pv", std::move(value)}};
  };
  // datas is the day's total and datas2 its cooling, both oldest first. Heating is derived as the
  // difference: on day 5, 500 - 200 = 300.
  const nlohmann::json week = {leaf("today_runtime", "120"),
                               leaf("datas", {0, 0, 0, 0, 0, 500, 1000}),
                               leaf("datas2", {0, 0, 0, 0, 0, 200, 1200})};
  // The year has totals only, in kWh, so 10 becomes 10000 Wh. The -1 in last December must come
  // out as no reading, as in the classic forms.
  const nlohmann::json year = {leaf("this_year", {10, 20, 30}),
                               leaf("previous_year", {5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, -1})};
  EnergyHistory history;
  ASSERT_FALSE(dsiot::fillHistory(answers(week, year), true, history));
  EXPECT_EQ(history.Status, HistoryStatus::kRead);
  ASSERT_EQ(history.Days.Periods.size(), 7u);
  EXPECT_TRUE(history.Days.Split);
  EXPECT_EQ(history.Days.Periods[5], (EnergyAmounts{200, 300, 500}));
  // More cooling than the total: heating is none of it, as today's.
  EXPECT_EQ(history.Days.Periods[6], (EnergyAmounts{1200, 0, 1000}));
  EXPECT_EQ(history.ThisYear.Periods, (std::vector{total(10000), total(20000), total(30000)}));
  EXPECT_EQ(history.LastYear.Periods[11], total(kNone));

  EnergyHistory noWeek;
  // Code 4041 means this tree is not there. It leaves its own series empty and is no error, so the
  // year is still read; only when both are absent does the status become kNotAnswered.
  ASSERT_FALSE(dsiot::fillHistory(answers(4041, year), true, noWeek));
  EXPECT_TRUE(noWeek.Days.Periods.empty());
  EXPECT_EQ(noWeek.ThisYear.Periods.size(), 3u);
  EnergyHistory none;
  ASSERT_FALSE(dsiot::fillHistory(answers(4041, 4041), true, none));
  EXPECT_EQ(none.Status, HistoryStatus::kNotAnswered);

  struct Case {
    nlohmann::json week;
    std::string error;
  };
  // Any doubt about content fails the read, unlike an absent tree: a code such as 5000, a week of
  // three days, a slash-separated string where an array is due, or a single fraction among whole
  // numbers.
  const Case cases[] = {
      {5000, "device returned error rsc=5000 from /dsiot/edge/adr_0100.i_power.week_power"},
      {{leaf("datas", {1, 2, 3})},
       "/dsiot/edge/adr_0100.i_power.week_power: datas holds 3 values, not 7"},
      {{leaf("datas2", "0/0/0/0/0/0/0")},
       "datas2 from /dsiot/edge/adr_0100.i_power.week_power is no list of whole numbers"},
      {{leaf("datas", {1, 2, 3, 4, 5, 6, 7.5})},
       "datas from /dsiot/edge/adr_0100.i_power.week_power is no list of whole numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EnergyHistory failed;
    EXPECT_EQ(dsiot::fillHistory(answers(c.week, year), true, failed).Message(), c.error);
  }
}

TEST(ClockInfo, GivesTheDateOfItsTime) {
  struct Case {
    std::string current;
    std::optional<year_month_day> date;
  };
  // The date is read strictly: exactly three parts, a year of no more than four digits, no sign,
  // and a day that exists, so 2024/02/29 passes and 2023/2/29 does not. Leading zeros are fine and
  // the time may be missing. A sign is refused here although the energy counts accept "+5".
  const Case cases[] = {
      {"2023/8/27 21:54:1", year(2023) / 8 / 27},
      {"2024/02/29 0:0:0", year(2024) / 2 / 29},
      {"2027/1/4", year(2027) / 1 / 4},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"2023/2/29 1:0:0", std::nullopt},
      {"2023/13/1 1:0:0", std::nullopt},
      {"2023/8 21:54:1", std::nullopt},
      {"2023/8/27/1 21:54:1", std::nullopt},
      {"20231/8/27 21:54:1", std::nullopt},
      {"2023//27", std::nullopt},
      {"+2023/8/27", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    ClockInfo clock;
    clock.Current = c.current;
    EXPECT_EQ(clock.Date(), c.date);
  }
}

// The days end on the unit's today: its clock's date, else this machine's
// moved to the unit's weekday, else this machine's; the months are this
// year's up to now and last year's twelve.
TEST(DatedHistory, DaysEndOnTheUnitsTodayAndMonthsStopAtItsMonth) {
  EnergyHistory history;
  history.Days = {.Split = true, .Periods = std::vector<EnergyAmounts>(14, split(0, 100))};
  // Twelve months are given even though most cases fall in January, so the cut at the current
  // month has something to remove.
  history.ThisYear = {.Split = true, .Periods = std::vector<EnergyAmounts>(12, split(0, 300))};
  history.LastYear = {.Split = true, .Periods = std::vector<EnergyAmounts>(12, split(0, 0))};
  const year_month_day here = year(2027) / 1 / 4;  // a Monday

  struct Case {
    const char* name;
    std::optional<year_month_day> unitDate;
    std::optional<std::chrono::weekday> weekday;
    year_month_day today;
  };
  // A weekday alone moves the date to the nearest day of that name, at most three days either way.
  // From Monday the 4th, Thursday is 3 days on, while Friday is 4 days on but 3 back, hence the
  // 1st. In the second row the weekday contradicts the clock, as 2026/12/31 is a Thursday, and the
  // clock's date wins.
  const Case cases[] = {
      {"this machine's", std::nullopt, std::nullopt, here},
      {"the unit's clock", year(2026) / 12 / 31, std::chrono::Monday, year(2026) / 12 / 31},
      {"the unit's Sunday, yesterday", std::nullopt, std::chrono::Sunday, year(2027) / 1 / 3},
      {"the unit's Tuesday, tomorrow", std::nullopt, std::chrono::Tuesday, year(2027) / 1 / 5},
      {"the unit's Thursday, three days on", std::nullopt, std::chrono::Thursday,
       year(2027) / 1 / 7},
      {"the unit's Friday, three days before", std::nullopt, std::chrono::Friday,
       year(2027) / 1 / 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history.UnitDate = c.unitDate;
    history.UnitWeekday = c.weekday;
    DatedHistory dated = Dated(history, here);
    EXPECT_EQ(dated.Today, c.today);
    ASSERT_EQ(dated.Days.size(), 14u);
    EXPECT_EQ(dated.Days.back().Date, c.today);
    // Fourteen days ending today start 13 days earlier. The subtraction goes through sys_days
    // because year_month_day has no day arithmetic; from 2027/1/3 it reaches back to 2026/12/21.
    EXPECT_EQ(std::chrono::sys_days(dated.Days.front().Date),
              std::chrono::sys_days(c.today) - std::chrono::days(13));
    ASSERT_EQ(dated.LastYear.size(), 12u);
    // The years follow the unit's today, not this machine's: with the unit at 2026/12/31, last
    // year starts at January 2025 although here is in 2027.
    EXPECT_EQ(dated.LastYear.front().Month, c.today.year() / 1 - std::chrono::years(1));
    // The month number is the count of months so far: 1 of the 12 in January, all 12 in December.
    EXPECT_EQ(dated.ThisYear.size(), static_cast<unsigned>(c.today.month()));
    EXPECT_EQ(dated.ThisYear.back().Month, c.today.year() / c.today.month());
  }
  // A form that gives this year's months up to now only gives them all.
  history.UnitDate = year(2026) / 3 / 2;
  // Two months against a date in March: the result keeps the two and is not padded to three.
  history.ThisYear.Periods.resize(2);
  EXPECT_EQ(Dated(history, here).ThisYear.size(), 2u);
}

TEST(EnergyHistory, ThisYearSoFarIsTheSumOfItsMonthsWhereEachIsKnown) {
  EnergyHistory history;
  history.ThisYear = {.Split = true, .Periods = {split(100, 2000), split(300, kNone), split(0, 5)}};
  // Each column is summed by itself, and one gap makes that column unknown. Cooling is 100 + 300 +
  // 0 = 400; the missing heating in the second month also takes away that month's total, so both
  // other sums are gone.
  EXPECT_EQ(history.YearSoFar(), (EnergyAmounts{400, kNone, kNone}));
  history.ThisYear = EnergySeries::OfTotals({1000, 2500});
  EXPECT_EQ(history.YearSoFar(), (EnergyAmounts{kNone, kNone, 3500}));
  history.ThisYear = {};
  // With no months the sum is unknown, not zero.
  EXPECT_EQ(history.YearSoFar(), (EnergyAmounts{kNone, kNone, kNone}));
}

// Wraps a body in an HTTP reply with the default status, in contrast to the two 404 helpers below.
Step reply(const std::string& body) { return Step::Reply(HttpReply(body)); }
// A path a classic unit does not serve, as the simulator answers it; and
// one of an interface the unit does not speak.
Step notServed() { return Step::Reply(HttpReply("ret=NG", "404 Not Found")); }
Step notFound() { return Step::Reply(HttpReply("", "404 Not Found")); }

const std::string kBasic = "ret=OK,type=aircon,ver=1_2_54,rev=1A2B3C,name=%4C%69%76%69%6E%67";
const std::string kClock = "ret=OK,sta=2,cur=2026/12/31 21:54:1,reg=eu,dst=1,zone=313";
// s_dayw 4 is Thursday, which is the weekday of the date in kClock, so the two sources of the
// unit's today agree.
const std::string kWeekEx =
    "ret=OK,s_dayw=4,week_heat=" + repeated("10", 14) + ",week_cool=" + repeated("0", 14);
const std::string kYearEx =
    "ret=OK,curr_year_heat=" + repeated("3", 12) + ",prev_year_heat=" + repeated("1", 12) +
    ",curr_year_cool=" + repeated("0", 12) + ",prev_year_cool=" + repeated("0", 12);

// What a classic unit is asked for each span, and in which form: the plain
// one where it answers the other 404, from then on.
TEST(DaikinHistory, AClassicUnitIsReadInTheFormsItServes) {
  struct Case {
    const char* name;
    HistorySpan span;
    // Handed out in order after the identity reply, whatever path is asked for, so a row must list
    // its replies in the order the unit is expected to request them.
    std::vector<Step> replies;
    std::vector<std::string> targets;
    HistoryStatus status;
  };
  // The clock is asked first and only where days are wanted; the year alone skips it. The last two
  // rows turn on the HTTP status: "ret=NG" with a 404 means the path is not served and the plain
  // form is tried, while the same body without a 404 means the figures are withheld and ends the
  // read.
  const Case cases[] = {
      {"everything",
       HistorySpan::kAll,
       {reply(kClock), reply(kWeekEx), reply(kYearEx)},
       {"/common/get_datetime", "/aircon/get_week_power_ex", "/aircon/get_year_power_ex"},
       HistoryStatus::kRead},
      {"the year alone",
       HistorySpan::kYear,
       {reply(kYearEx)},
       {"/aircon/get_year_power_ex"},
       HistoryStatus::kRead},
      {"a clock never set: nothing more",
       HistorySpan::kAll,
       {reply("ret=OK,sta=0,cur=-")},
       {"/common/get_datetime"},
       HistoryStatus::kClockNotSet},
      {"neither reply served: no history",
       HistorySpan::kAll,
       {reply(kClock), notServed(), notServed(), notServed(), notServed()},
       {"/common/get_datetime", "/aircon/get_week_power_ex", "/aircon/get_week_power",
        "/aircon/get_year_power_ex", "/aircon/get_year_power"},
       HistoryStatus::kNotAnswered},
      {"figures withheld: nothing more",
       HistorySpan::kAll,
       {reply(kClock), reply("ret=NG")},
       {"/common/get_datetime", "/aircon/get_week_power_ex"},
       HistoryStatus::kWithheld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Step> steps = {reply(kBasic)};
    steps.insert(steps.end(), c.replies.begin(), c.replies.end());
    FakePeer peer(steps);
    // A new unit for each row: a unit remembers which forms were answered 404, and that would
    // change the paths asked for in the next row.
    Daikin unit(peer.Address());
    ASSERT_FALSE(Await(unit.Read({.Identity = true, .History = c.span})));
    ASSERT_TRUE(unit.EnergyHistory);
    EXPECT_EQ(unit.EnergyHistory->Status, c.status);
    std::vector<std::string> targets = peer.Targets();
    // Drops the identity request, which is the same in each row, so the table lists only what the
    // history asks for. The comparison then also catches requests too many or out of order.
    targets.erase(targets.begin());
    EXPECT_EQ(targets, c.targets);
  }

  // Without a clock reply the unit is read all the same, undated.
  FakePeer plain({reply(kBasic), notFound(), notServed(),
                  reply("ret=OK,today_runtime=3,datas=" + repeated("100", 7)), notServed(),
                  reply("ret=OK,previous_year=" + repeated("1", 12) + ",this_year=2/2"),
                  reply("ret=OK,datas=" + repeated("200", 7)),
                  reply("ret=OK,previous_year=" + repeated("1", 12) + ",this_year=3")});
  Daikin unit(plain.Address());
  ASSERT_FALSE(Await(unit.Read({.Identity = true, .History = HistorySpan::kAll})));
  ASSERT_TRUE(unit.EnergyHistory);
  EXPECT_FALSE(unit.EnergyHistory->UnitDate);
  EXPECT_FALSE(unit.EnergyHistory->Days.Split);
  EXPECT_EQ(unit.EnergyHistory->Days.Periods.back(), total(100));
  // The two months sent, 2 and 2 kWh, add up to 4000 Wh.
  EXPECT_EQ(unit.EnergyHistory->YearSoFar(), total(4000));
  // The plain forms, and no _ex form again.
  ASSERT_FALSE(Await(unit.Read({.History = HistorySpan::kAll})));
  EXPECT_EQ(unit.EnergyHistory->YearSoFar(), total(3000));
  EXPECT_EQ(plain.Targets(),
            (std::vector<std::string>{
                "/common/basic_info", "/common/get_datetime", "/aircon/get_week_power_ex",
                "/aircon/get_week_power", "/aircon/get_year_power_ex", "/aircon/get_year_power",
                "/common/get_datetime", "/aircon/get_week_power", "/aircon/get_year_power"}));
}

TEST(DaikinHistory, AFailedReadNamesTheReplyAndANoReplyReadKeepsTheRecord) {
  FakePeer peer({reply(kBasic), reply(kClock), reply("ret=OK,week_heat=1/2"), Step::Close()});
  Daikin unit(peer.Address());
  unit.Retries.pauses.clear();
  // The clock has already been read when the week's list turns out too short, so the failed read
  // still leaves a record, holding the date but no energy figures from that reply.
  EXPECT_EQ(Await(unit.Read({.Identity = true, .History = HistorySpan::kAll})).Message(),
            "/aircon/get_week_power_ex: week_heat holds 2 values, not 14");
  ASSERT_TRUE(unit.EnergyHistory);
  EXPECT_EQ(unit.EnergyHistory->UnitDate, year(2026) / 12 / 31);
  // A read that gets no reply leaves the last one's record as it was.
  EXPECT_TRUE(Await(unit.Read({.History = HistorySpan::kYear})));
  ASSERT_TRUE(unit.EnergyHistory);
  // A year read does not ask for the clock, so a fresh record would have no date; finding it still
  // there shows the old record was left in place.
  EXPECT_EQ(unit.EnergyHistory->UnitDate, year(2026) / 12 / 31);
}

// An AirBase unit keeps none that a source shows, and is asked nothing.
TEST(DaikinHistory, AnAirBaseUnitKeepsNoHistory) {
  FakePeer peer({notFound(), notFound(), reply(kBasic)});
  Daikin unit(peer.Address());
  ASSERT_FALSE(Await(unit.Read({.Identity = true, .History = HistorySpan::kAll})));
  ASSERT_TRUE(unit.EnergyHistory);
  EXPECT_EQ(unit.EnergyHistory->Status, HistoryStatus::kNotKept);
  // Identifying the unit took all three scripted requests, two answered 404 and one answered in
  // full, so the history added none. The read still succeeds and reports kNotKept in the status.
  EXPECT_EQ(peer.Targets().size(), 3u);
}

}  // namespace
}  // namespace daikin

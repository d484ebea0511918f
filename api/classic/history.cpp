#include "api/classic/history.hpp"

#include <string_view>

#include "api/classic/exchange.hpp"
#include "api/classic/history_replies.hpp"
#include "api/records/clock_info.hpp"

namespace daikin::detail {
namespace {

namespace asio = boost::asio;

using Fill = Error (*)(const ReplyMap&, EnergyHistory&);

struct Form {
  std::string_view path;
  Fill fill;
};

constexpr Form kWeekFormEx = {kWeekPowerEx, fillWeekPowerEx};
constexpr Form kWeekForm = {kWeekPower, fillWeekPower};
constexpr Form kYearFormEx = {kYearPowerEx, fillYearPowerEx};
constexpr Form kYearForm = {kYearPower, fillYearPower};

// How a history reply went.
enum class Step {
  kRead,       // read into the record
  kNotServed,  // the unit answers both forms 404: no series
  kEnd,        // the read ends: it failed, or the unit withholds its figures
};

// One history reply, in its _ex form, or its plain form where the unit
// answers the _ex one 404 (plain set from then on).
asio::awaitable<Step> readReply(http::Transport& transport, const Form& ex, const Form& plain,
                                bool& usePlain, ReadSteps& steps,
                                std::optional<EnergyHistory>& record) {
  ReplyMap reply;
  const Form* form = usePlain ? &plain : &ex;
  ReplyRead got = co_await getReply(transport, form->path, reply);
  if (got.answered && got.status == 404 && !usePlain) {
    usePlain = true;
    form = &plain;
    reply.clear();
    got = co_await getReply(transport, form->path, reply);
  }
  if (got.answered && !record) record.emplace();
  if (got.answered && got.status == 404) co_return Step::kNotServed;
  if (!steps.take(got.result)) co_return Step::kEnd;
  // A unit that keeps no figures now answers ret=NG alone (one whose clock
  // was never set: pydaikin pull request #161).
  if (auto ret = reply.find("ret"); ret != reply.end() && ret->second == "NG") {
    record->Status = HistoryStatus::kWithheld;
    co_return Step::kEnd;
  }
  bool filled = steps.take({form->fill(reply, *record), steps.result.verdict});
  co_return filled ? Step::kRead : Step::kEnd;
}

// The unit's clock: its date, and whether it is set. A unit that answers
// no clock reply (an error status, ret other than OK) is read without a
// date; one that answers nothing fails the read.
asio::awaitable<bool> readDate(http::Transport& transport, ReadSteps& steps,
                               std::optional<EnergyHistory>& record) {
  ReplyMap reply;
  ReplyRead got = co_await getReply(transport, "/common/get_datetime", reply);
  if (!got.answered) {
    steps.take(got.result);
    co_return false;
  }
  record.emplace();
  // No clock reply says nothing of the unit's interface.
  steps.take({Error(), got.result.err ? ReadResult::Verdict::kUnknown : got.result.verdict});
  ClockInfo clock;
  if (got.result.err || clock.populate(reply)) co_return true;
  if (clock.NotSet) {
    record->Status = HistoryStatus::kClockNotSet;
    co_return false;
  }
  record->UnitDate = clock.Date();
  co_return true;
}

}  // namespace

asio::awaitable<ReadResult> readHistory(http::Transport& transport, HistorySpan span,
                                        HistoryForms& forms, Boxed<EnergyHistory>& record) {
  ReadSteps steps;
  // Built apart, so that a read that gets no reply leaves the record as it was.
  std::optional<EnergyHistory> read;
  Step week = Step::kNotServed;
  if (span == HistorySpan::kAll) {
    if (!co_await readDate(transport, steps, read)) {
      if (read) record = std::move(read);
      co_return steps.result;
    }
    week = co_await readReply(transport, kWeekFormEx, kWeekForm, forms.plainWeek, steps, read);
  }
  Step year = Step::kEnd;
  if (week != Step::kEnd) {
    year = co_await readReply(transport, kYearFormEx, kYearForm, forms.plainYear, steps, read);
  }
  // A unit that serves neither reply has no history that brisko can read.
  if (read && week == Step::kNotServed && year == Step::kNotServed) {
    read->Status = HistoryStatus::kNotAnswered;
  }
  if (read) record = std::move(read);
  co_return steps.result;
}

}  // namespace daikin::detail

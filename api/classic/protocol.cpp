#include "api/classic/protocol.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "api/classic/clock.hpp"
#include "api/classic/exchange.hpp"
#include "api/classic/history.hpp"
#include "api/classic/model_features.hpp"

namespace daikin {
namespace {

namespace asio = boost::asio;

class ClassicProtocol final : public Protocol {
 public:
  ClassicProtocol(std::shared_ptr<http::Transport> transport, UnitKind kind)
      : transport_(std::move(transport)), kind_(kind) {}

  UnitKind Kind() const override { return kind_; }

  void Close() override { transport_->Close(); }
  void NewRound() override { transport_->NewRound(); }

  asio::awaitable<ReadResult> Read(RecordSet wanted, Records& records) override {
    detail::ReadSteps steps;
    if (wanted.Identity && !steps.take(co_await read("/common/basic_info", records.BasicInfo))) {
      co_return steps.result;
    }
    if (wanted.Control &&
        !steps.take(co_await read("/aircon/get_control_info", records.ControlInfo))) {
      co_return steps.result;
    }
    if (wanted.Sensors &&
        !steps.take(co_await read("/aircon/get_sensor_info", records.SensorInfo))) {
      co_return steps.result;
    }
    if (wanted.Energy && !steps.take(co_await readEnergy(records))) co_return steps.result;
    if (wanted.History != HistorySpan::kNone) {
      steps.take(co_await detail::readHistory(*transport_, wanted.History, historyForms_,
                                              records.EnergyHistory));
    }
    co_return steps.result;
  }

  // The record carries the swing, in the form the unit reported.
  asio::awaitable<Error> WriteControl(const Records& records,
                                      std::optional<std::int64_t>) override {
    std::string query;
    const bool withLpw = records.BasicInfo && records.BasicInfo->NeedsLpw;
    if (auto err = records.ControlInfo->urlValues(withLpw, query)) co_return err;
    co_return co_await detail::confirmWrite(*transport_, "/aircon/set_control_info?" + query);
  }

  asio::awaitable<Error> ReadFeatures(const Records& records, Features& out) override {
    std::optional<ModelFeatures> model;
    if (auto err = (co_await read("/aircon/get_model_info", model)).err) co_return err;
    // Units that report their special modes in the control reply take them
    // (pydaikin's rule); none says which of the three a unit has.
    bool special = records.ControlInfo && records.ControlInfo->Special.has_value();
    out = {.SwingVertical = model->SwingVertical,
           .SwingHorizontal = model->SwingHorizontal,
           .Powerful = special,
           .Econo = special,
           .Streamer = special,
           .DemandControl = model->DemandControl};
    co_return Error();
  }

  asio::awaitable<Error> WriteSpecialMode(const Records& records, SpecialMode mode,
                                          bool on) override {
    co_return co_await detail::confirmWrite(
        *transport_, fmt::format("/aircon/set_special_mode?spmode_kind={}&set_spmode={}{}",
                                 kindOf(mode), on ? 1 : 0, lpwOf(records)));
  }

  bool HasClock() const override { return true; }

  asio::awaitable<Error> ReadClock(ClockInfo& out) override {
    co_return co_await detail::readClock(*transport_, "", out);
  }

  asio::awaitable<Error> WriteClock(std::chrono::system_clock::time_point utc) override {
    co_return co_await detail::writeClock(*transport_, "", utc);
  }

  asio::awaitable<Error> WriteDemandControl(const Records& records, int cap) override {
    std::string settings =
        cap == 0 ? "en_demand=0" : fmt::format("en_demand=1&mode=0&type=1&max_pow={}", cap);
    co_return co_await detail::confirmWrite(
        *transport_, fmt::format("/aircon/set_demand_control?{}{}", settings, lpwOf(records)));
  }

 private:
  // The special mode's number in a set_special_mode request.
  static int kindOf(SpecialMode mode) {
    switch (mode) {
      case SpecialMode::kStreamer:
        return 0;
      case SpecialMode::kPowerful:
        return 1;
      case SpecialMode::kEcono:
        break;
    }
    return 2;
  }

  // The empty lpw= last, for a unit whose basic_info says lpw_flag=1: it
  // refuses any write without it, as its control write.
  static std::string_view lpwOf(const Records& records) {
    return records.BasicInfo && records.BasicInfo->NeedsLpw ? "&lpw=" : "";
  }

  // Today's energy. A unit that keeps no figures answers ret=NG (one
  // whose clock was never set: pydaikin pull request #161), which leaves
  // the record withheld, and the read no failure.
  asio::awaitable<ReadResult> readEnergy(Records& records) {
    ReplyMap reply;
    detail::ReplyRead got =
        co_await detail::getReply(*transport_, "/aircon/get_day_power_ex", reply);
    if (!got.answered) co_return got.result;
    records.PowerInfo.emplace();
    if (got.result.err) co_return got.result;
    if (auto ret = reply.find("ret"); ret != reply.end() && ret->second == "NG") {
      records.PowerInfo = PowerInfo::WithheldByUnit();
      co_return got.result;
    }
    got.result.err = records.PowerInfo->populate(reply);
    co_return got.result;
  }

  // Sends the request and, when a reply comes, puts a new record in place
  // and reads the reply into it.
  template <class Record>
  asio::awaitable<ReadResult> read(std::string_view path, std::optional<Record>& record) {
    ReplyMap reply;
    detail::ReplyRead got = co_await detail::getReply(*transport_, path, reply);
    if (got.answered) record.emplace();
    if (!got.result.err) got.result.err = record->populate(reply);
    co_return got.result;
  }

  std::shared_ptr<http::Transport> transport_;
  UnitKind kind_;
  detail::HistoryForms historyForms_;
};

}  // namespace

std::unique_ptr<Protocol> NewClassicProtocol(std::shared_ptr<http::Transport> transport) {
  return std::make_unique<ClassicProtocol>(std::move(transport), UnitKind::kClassic);
}

std::unique_ptr<Protocol> NewSecureProtocol(std::string address, http::Limits limits,
                                            http::Retries retries, http::KeyAccess access) {
  std::shared_ptr<http::Transport> keyed =
      http::NewKeyedTransport(std::move(address), limits, std::move(retries), std::move(access));
  return std::make_unique<ClassicProtocol>(std::move(keyed), UnitKind::kSecure);
}

}  // namespace daikin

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

  // The records one GET each, in the order of RecordSet, through one
  // co_await: a unit's read waits in this frame and the transport's alone.
  asio::awaitable<Error> Read(RecordSet wanted, Records& records) override {
    detail::ReadSteps steps;
    for (const RecordRead& record : kRecordReads) {
      if (!(wanted.*record.wanted)) continue;
      http::Response response;
      Error sent = co_await transport_->Get(record.path, response);
      if (!steps.take(record.fill(*transport_, record.path, std::move(sent), response, records))) {
        co_return told(std::move(steps.result));
      }
    }
    if (wanted.History != HistorySpan::kNone) {
      steps.take(co_await detail::readHistory(*transport_, wanted.History, historyForms_,
                                              records.EnergyHistory));
    }
    co_return told(std::move(steps.result));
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

  // Sends the request and, when a reply comes, puts a new record in place
  // and reads the reply into it.
  template <class Slot>
  asio::awaitable<ReadResult> read(std::string_view path, Slot& record) {
    http::Response response;
    Error sent = co_await transport_->Get(path, response);
    co_return filled(*transport_, path, std::move(sent), response, record);
  }

  // One of the records a read asks for: whether it is wanted, its path,
  // and how its reply fills it.
  struct RecordRead {
    bool RecordSet::*wanted;
    std::string_view path;
    ReadResult (*fill)(const http::Transport&, std::string_view, Error, const http::Response&,
                       Records&);
  };

  // Puts a new record in place when a reply came, and reads the reply into it.
  // Slot: an optional record, or a handle's Boxed one.
  template <class Slot>
  static ReadResult filled(const http::Transport& transport, std::string_view path, Error sent,
                           const http::Response& response, Slot& record) {
    ReplyMap reply;
    detail::ReplyRead got = detail::takeReply(transport, path, std::move(sent), response, reply);
    if (got.answered) record.emplace();
    if (!got.result.err) got.result.err = record->populate(reply);
    return got.result;
  }

  template <auto member>
  static ReadResult fillRecord(const http::Transport& transport, std::string_view path, Error sent,
                               const http::Response& response, Records& records) {
    return filled(transport, path, std::move(sent), response, records.*member);
  }

  // Today's energy. A unit that keeps no figures answers ret=NG (one
  // whose clock was never set: pydaikin pull request #161), which leaves
  // the record withheld, and the read no failure.
  static ReadResult fillEnergy(const http::Transport& transport, std::string_view path, Error sent,
                               const http::Response& response, Records& records) {
    ReplyMap reply;
    detail::ReplyRead got = detail::takeReply(transport, path, std::move(sent), response, reply);
    if (!got.answered) return got.result;
    records.PowerInfo.emplace();
    if (got.result.err) return got.result;
    if (auto ret = reply.find("ret"); ret != reply.end() && ret->second == "NG") {
      records.PowerInfo = PowerInfo::WithheldByUnit();
      return got.result;
    }
    got.result.err = records.PowerInfo->populate(reply);
    return got.result;
  }

  static constexpr RecordRead kRecordReads[] = {
      {&RecordSet::Identity, "/common/basic_info", fillRecord<&Records::BasicInfo>},
      {&RecordSet::Control, "/aircon/get_control_info", fillRecord<&Records::ControlInfo>},
      {&RecordSet::Sensors, "/aircon/get_sensor_info", fillRecord<&Records::SensorInfo>},
      {&RecordSet::Energy, "/aircon/get_day_power_ex", fillEnergy},
  };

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

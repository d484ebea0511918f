#include "api/airbase/protocol.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "api/airbase/control.hpp"
#include "api/airbase/model_info.hpp"
#include "api/airbase/zones.hpp"
#include "api/classic/clock.hpp"
#include "api/classic/exchange.hpp"

namespace daikin {
namespace {

namespace asio = boost::asio;

constexpr std::string_view kPrefix = "/skyfi";
constexpr std::string_view kBasicInfo = "/skyfi/common/basic_info";
constexpr std::string_view kControlInfo = "/skyfi/aircon/get_control_info";
constexpr std::string_view kModelInfo = "/skyfi/aircon/get_model_info";
constexpr std::string_view kSensorInfo = "/skyfi/aircon/get_sensor_info";
constexpr std::string_view kZoneSetting = "/skyfi/aircon/get_zone_setting";
constexpr std::string_view kSetControlInfo = "/skyfi/aircon/set_control_info?";
constexpr std::string_view kSetZoneSetting = "/skyfi/aircon/set_zone_setting?";

class AirBaseProtocol final : public Protocol {
 public:
  explicit AirBaseProtocol(std::shared_ptr<http::Transport> transport)
      : transport_(std::move(transport)) {}

  UnitKind Kind() const override { return UnitKind::kAirBase; }

  void Close() override { transport_->Close(); }

  // The model's capabilities come before the control settings and the
  // zones, which need them: how many zones are in use, which fan rates a
  // switch may set.
  asio::awaitable<Error> Read(RecordSet wanted, Records& records) override {
    detail::ReadSteps steps;
    if (wanted.Identity && !steps.take(co_await readIdentity(records)))
      co_return told(std::move(steps.result));
    if ((wanted.Control || wanted.Zones) && !steps.take(co_await readModel())) {
      co_return told(std::move(steps.result));
    }
    if (wanted.Control && !steps.take(co_await readControl(records)))
      co_return told(std::move(steps.result));
    if (wanted.Sensors && !steps.take(co_await readSensors(records)))
      co_return told(std::move(steps.result));
    if (wanted.Energy) records.PowerInfo = PowerInfo::NotReported();
    if (wanted.Zones && !steps.take(co_await readZones(records)))
      co_return told(std::move(steps.result));
    // No source shows an AirBase adapter's energy history.
    if (wanted.History != HistorySpan::kNone) {
      records.EnergyHistory.emplace().Status = HistoryStatus::kNotKept;
    }
    co_return told(std::move(steps.result));
  }

  asio::awaitable<Error> WriteControl(const Records& records,
                                      std::optional<std::int64_t>) override {
    if (!control_) co_return Error::New("no AirBase control settings read to write back");
    const airbase::ModelInfo* model = model_ ? &*model_ : nullptr;
    std::string query;
    if (auto err = airbase::writeQuery(*records.ControlInfo, *control_, model, query)) {
      co_return err;
    }
    const std::string target = std::string(kSetControlInfo) + query;
    co_return co_await detail::confirmWrite(*transport_, target);
  }

  // No louvre swing, special modes or demand control that any source
  // shows; the mode dry and the fan rates as the model read with the
  // control settings says.
  asio::awaitable<Error> ReadFeatures(const Records&, Features& out) override {
    const airbase::ModelInfo* model = model_ ? &*model_ : nullptr;
    out = {};
    out.Dehumidify = airbase::hasDry(model);
    out.TargetStep = 1.0;
    out.FanCodes.emplace();
    for (std::string_view code : airbase::fansOf(model)) out.FanCodes->emplace_back(code);
    co_return Error();
  }

  // The clock of the classic paths under the prefix (an AirBase client's
  // get_datetime and notify_date_time, docs/protocols.md).
  bool HasClock() const override { return true; }

  asio::awaitable<Error> ReadClock(ClockInfo& out) override {
    co_return co_await detail::readClock(*transport_, kPrefix, out);
  }

  asio::awaitable<Error> WriteClock(std::chrono::system_clock::time_point utc) override {
    co_return co_await detail::writeClock(*transport_, kPrefix, utc);
  }

  asio::awaitable<Error> WriteZones(const Records& records) override {
    if (!records.Zones) co_return Error::New("no zones read to write back");
    std::string query;
    if (auto err = zoneLists_.urlValues(*records.Zones, query)) co_return err;
    const std::string target = std::string(kSetZoneSetting) + query;
    co_return co_await detail::confirmWrite(*transport_, target);
  }

 private:
  // One GET whose reply, when one comes, is read into a new record by fill;
  // Slot: an optional record, or a handle's Boxed one.
  template <class Slot, class Fill>
  asio::awaitable<ReadResult> read(std::string_view path, Slot& record, Fill fill) {
    ReplyMap reply;
    detail::ReplyRead got = co_await detail::getReply(*transport_, path, reply);
    if (got.answered) record.emplace();
    if (!got.result.err) got.result.err = fill(*record, reply);
    co_return got.result;
  }

  asio::awaitable<ReadResult> readIdentity(Records& records) {
    return read(kBasicInfo, records.BasicInfo,
                [](BasicInfo& info, const ReplyMap& reply) { return info.populate(reply); });
  }

  asio::awaitable<ReadResult> readModel() {
    return read(kModelInfo, model_, [](airbase::ModelInfo& info, const ReplyMap& reply) {
      return info.populate(reply);
    });
  }

  // The unit's own codes first; the classic record shows them.
  asio::awaitable<ReadResult> readControl(Records& records) {
    ReadResult result = co_await read(
        kControlInfo, control_,
        [](airbase::Control& control, const ReplyMap& reply) { return control.populate(reply); });
    if (control_) {
      records.ControlInfo.emplace();
      if (!result.err) result.err = records.ControlInfo->populate(control_->classicReply());
    }
    co_return result;
  }

  // No inside humidity reported is none to show, and neither is a power
  // drawn now that the model says the unit does not measure (en_mompow=0).
  asio::awaitable<ReadResult> readSensors(Records& records) {
    const bool noPowerNow = model_ && model_->PowerNow == false;
    return read(kSensorInfo, records.SensorInfo,
                [noPowerNow](SensorInfo& info, const ReplyMap& reply) {
                  ReplyMap readings = reply;
                  readings.try_emplace("hhum", "--");
                  if (noPowerNow) readings.erase("mompow");
                  return info.populate(readings);
                });
  }

  // A unit whose model says no zone is in use has no zones to ask for.
  asio::awaitable<ReadResult> readZones(Records& records) {
    std::optional<std::int64_t> inUse;
    if (model_) inUse = model_->ZoneCount;
    if (inUse == 0) {
      records.Zones.reset();
      co_return ReadResult{{}, ReadResult::Verdict::kSpeaks};
    }
    co_return co_await read(kZoneSetting, records.Zones,
                            [this, inUse](Zones& zones, const ReplyMap& reply) {
                              return zoneLists_.populate(reply, inUse, zones);
                            });
  }

  std::shared_ptr<http::Transport> transport_;
  // What the unit sent besides the records, kept for its writes: its
  // control settings in its own codes (ControlInfo shows them in the
  // classic ones), what its model can do, its zone lists.
  std::optional<airbase::Control> control_;
  std::optional<airbase::ModelInfo> model_;
  airbase::ZoneLists zoneLists_;
};

}  // namespace

std::unique_ptr<Protocol> NewAirBaseProtocol(std::shared_ptr<http::Transport> transport) {
  return std::make_unique<AirBaseProtocol>(std::move(transport));
}

}  // namespace daikin

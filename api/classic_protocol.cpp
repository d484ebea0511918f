#include "api/classic_protocol.hpp"

#include <string>
#include <string_view>

#include "api/classic_exchange.hpp"

namespace daikin {
namespace {

namespace asio = boost::asio;

class ClassicProtocol final : public Protocol {
 public:
  explicit ClassicProtocol(http::Transport& transport) : transport_(transport) {}

  UnitKind Kind() const override { return UnitKind::kClassic; }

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
    if (wanted.Energy) steps.take(co_await read("/aircon/get_day_power_ex", records.PowerInfo));
    co_return steps.result;
  }

  asio::awaitable<Error> WriteControl(const Records& records) override {
    std::string query;
    const bool withLpw = records.BasicInfo && records.BasicInfo->NeedsLpw;
    if (auto err = records.ControlInfo->urlValues(withLpw, query)) co_return err;
    const std::string target = "/aircon/set_control_info?" + query;
    co_return co_await detail::confirmWrite(transport_, target);
  }

 private:
  // Sends the request and, when a reply comes, puts a new record in place
  // and reads the reply into it.
  template <class Record>
  asio::awaitable<ReadResult> read(std::string_view path, std::optional<Record>& record) {
    ReplyMap reply;
    detail::ReplyRead got = co_await detail::getReply(transport_, path, reply);
    if (got.answered) record.emplace();
    if (!got.result.err) got.result.err = record->populate(reply);
    co_return got.result;
  }

  http::Transport& transport_;
};

}  // namespace

std::unique_ptr<Protocol> NewClassicProtocol(http::Transport& transport) {
  return std::make_unique<ClassicProtocol>(transport);
}

}  // namespace daikin

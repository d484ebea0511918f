#include "api/classic_protocol.hpp"

#include <string>
#include <string_view>

#include "api/classic/reply.hpp"

namespace daikin {
namespace {

namespace asio = boost::asio;
using Verdict = ReadResult::Verdict;

class ClassicProtocol final : public Protocol {
 public:
  explicit ClassicProtocol(http::Transport& transport) : transport_(transport) {}

  UnitKind Kind() const override { return UnitKind::kClassic; }

  asio::awaitable<ReadResult> Read(RecordSet wanted, Records& records) override {
    // What the first request found out stands for the whole read.
    ReadResult result;
    bool first = true;
    auto take = [&](ReadResult step) {
      if (first) result.verdict = step.verdict;
      first = false;
      result.err = step.err;
      return !step.err;
    };
    if (wanted.Identity && !take(co_await read("/common/basic_info", records.BasicInfo))) {
      co_return result;
    }
    if (wanted.Control && !take(co_await read("/aircon/get_control_info", records.ControlInfo))) {
      co_return result;
    }
    if (wanted.Sensors && !take(co_await read("/aircon/get_sensor_info", records.SensorInfo))) {
      co_return result;
    }
    if (wanted.Energy) take(co_await read("/aircon/get_day_power_ex", records.PowerInfo));
    co_return result;
  }

  asio::awaitable<Error> WriteControl(const Records& records) override {
    std::string query;
    const bool withLpw = records.BasicInfo && records.BasicInfo->NeedsLpw;
    if (auto err = records.ControlInfo->urlValues(withLpw, query)) co_return err;
    const std::string target = "/aircon/set_control_info?" + query;
    http::Response response;
    if (auto err = co_await transport_.Get(target, response)) co_return err;
    ReplyMap reply;
    if (auto err = replyOf(target, response, reply).err) co_return err;
    // Unlike a read, a write must be confirmed.
    auto ret = reply.find("ret");
    co_return detail::checkReplyStatus(ret == reply.end() ? "" : ret->second);
  }

 private:
  // The reply map of a response to target. A body that is no unit reply,
  // under a status other than 2xx, fails with the status rather than with
  // what the reader found in it: adapters without this interface answer 404
  // or 403 on every path. A unit reply is read whatever the status.
  ReadResult replyOf(std::string_view target, const http::Response& response, ReplyMap& reply) {
    Error err = detail::parseResponse(response.body, reply);
    if (!err) return {{}, Verdict::kSpeaks};
    if (response.Succeeded()) return {err, Verdict::kUnknown};
    return {transport_.StatusError("Get", target, response.status),
            response.status >= 300 ? Verdict::kOther : Verdict::kUnknown};
  }

  // Sends the request and, when a reply comes, puts a new record in place
  // and reads the reply into it.
  template <class Record>
  asio::awaitable<ReadResult> read(std::string_view path, std::optional<Record>& record) {
    http::Response response;
    if (auto err = co_await transport_.Get(path, response)) co_return ReadResult{err};
    record.emplace();
    ReplyMap reply;
    ReadResult result = replyOf(path, response, reply);
    if (!result.err) result.err = record->populate(reply);
    co_return result;
  }

  http::Transport& transport_;
};

}  // namespace

std::unique_ptr<Protocol> NewClassicProtocol(http::Transport& transport) {
  return std::make_unique<ClassicProtocol>(transport);
}

}  // namespace daikin

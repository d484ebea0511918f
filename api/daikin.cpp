#include "api/daikin.hpp"

#include <utility>

#include "api/classic/reply.hpp"

namespace daikin {

Daikin::Daikin(std::string address) : Address(std::move(address)) {}

Daikin::Daikin(const Daikin& other)
    : Address(other.Address),
      BasicInfo(other.BasicInfo),
      ControlInfo(other.ControlInfo),
      SensorInfo(other.SensorInfo),
      PowerInfo(other.PowerInfo),
      Limits(other.Limits),
      Kind(other.Kind) {}

Daikin& Daikin::operator=(const Daikin& other) {
  if (this != &other) *this = Daikin(other);
  return *this;
}

Daikin::Daikin(Daikin&&) noexcept = default;
Daikin& Daikin::operator=(Daikin&&) noexcept = default;
Daikin::~Daikin() = default;

Error Daikin::GetBasicInfo() {
  if (Kind == UnitKind::kJson) return readJsonBasicInfo();
  if (Kind == UnitKind::kUnknown) return findKind();
  return read("/common/basic_info", BasicInfo);
}

Error Daikin::GetControlInfo() {
  if (Kind == UnitKind::kJson) return readJsonControlInfo();
  return read("/aircon/get_control_info", ControlInfo);
}

Error Daikin::GetSensorInfo() {
  if (Kind == UnitKind::kJson) return readJsonSensorInfo();
  return read("/aircon/get_sensor_info", SensorInfo);
}

Error Daikin::GetPowerInfo() {
  if (Kind == UnitKind::kJson) return readJsonPowerInfo();
  return read("/aircon/get_day_power_ex", PowerInfo);
}

Error Daikin::SetControlInfo() {
  if (!ControlInfo)
    return Error::New("no control settings read from " + Address + " to write back");
  if (Kind == UnitKind::kJson) return writeJson();
  const std::string target = "/aircon/set_control_info?" + ControlInfo->urlValues();
  http::Response response;
  if (auto err = get(target, response)) return err;
  ReplyMap reply;
  if (auto err = replyOf(target, response, reply)) return err;
  // Unlike a read, a write must be confirmed.
  auto ret = reply.find("ret");
  return detail::checkReplyStatus(ret == reply.end() ? "" : ret->second);
}

std::string Daikin::String() const {
  std::string text;
  if (BasicInfo) text += BasicInfo->String() + "\n";
  if (ControlInfo) text += ControlInfo->String() + "\n";
  if (SensorInfo) text += SensorInfo->String() + "\n";
  if (PowerInfo) text += PowerInfo->String() + "\n";
  return text;
}

std::vector<std::string> Daikin::Lines() const {
  std::vector<std::string> lines;
  auto add = [&lines](const auto& record) {
    if (!record) return;
    auto more = record->Lines();
    lines.insert(lines.end(), more.begin(), more.end());
  };
  add(BasicInfo);
  add(ControlInfo);
  add(SensorInfo);
  add(PowerInfo);
  return lines;
}

void Daikin::CloseConnection() { connection_.reset(); }

Error Daikin::get(std::string_view target, http::Response& response) {
  if (!connection_) connection_.emplace(Address, Limits);
  return connection_->Get(target, response);
}

Error Daikin::replyOf(std::string_view target, const http::Response& response, ReplyMap& reply) {
  Error err = detail::parseResponse(response, reply);
  if (err && !response.Succeeded()) return connection_->StatusError("Get", target, response.status);
  return err;
}

// Sends the request and, when a reply comes, puts a new record in place and
// reads the reply.
template <class Record>
Error Daikin::fetch(std::string_view path, std::optional<Record>& record, http::Response& response,
                    ReplyMap& reply) {
  if (auto err = get(path, response)) return err;
  record.emplace();
  return replyOf(path, response, reply);
}

template <class Record>
Error Daikin::read(std::string_view path, std::optional<Record>& record) {
  http::Response response;
  ReplyMap reply;
  if (auto err = fetch(path, record, response, reply)) return err;
  return record->populate(reply);
}

// The classic read as ever; only an HTTP error status whose body is no unit
// reply (the 404 of an adapter that has moved to JSON) is worth one more
// request to find out.
Error Daikin::findKind() {
  http::Response response;
  ReplyMap reply;
  Error err = fetch("/common/basic_info", BasicInfo, response, reply);
  if (!err) {
    Kind = UnitKind::kClassic;
    return BasicInfo->populate(reply);
  }
  bool errorStatus = response.status >= 300;
  return errorStatus ? tryJson(err) : err;
}

}  // namespace daikin

#include "api/daikin.hpp"

#include <utility>

#include "api/reply.hpp"

namespace daikin {

Daikin::Daikin(std::string address) : Address(std::move(address)) {}

Daikin::Daikin(const Daikin& other)
    : Address(other.Address),
      BasicInfo(other.BasicInfo),
      ControlInfo(other.ControlInfo),
      SensorInfo(other.SensorInfo),
      PowerInfo(other.PowerInfo),
      Limits(other.Limits) {}

Daikin& Daikin::operator=(const Daikin& other) {
  if (this != &other) *this = Daikin(other);
  return *this;
}

Daikin::Daikin(Daikin&&) noexcept = default;
Daikin& Daikin::operator=(Daikin&&) noexcept = default;
Daikin::~Daikin() = default;

Error Daikin::GetBasicInfo() { return read("/common/basic_info", BasicInfo); }

Error Daikin::GetControlInfo() { return read("/aircon/get_control_info", ControlInfo); }

Error Daikin::GetSensorInfo() { return read("/aircon/get_sensor_info", SensorInfo); }

Error Daikin::GetPowerInfo() { return read("/aircon/get_day_power_ex", PowerInfo); }

Error Daikin::SetControlInfo() {
  if (!ControlInfo)
    return Error::New("no control settings read from " + Address + " to write back");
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

template <class Record>
Error Daikin::read(std::string_view path, std::optional<Record>& record) {
  http::Response response;
  if (auto err = get(path, response)) return err;
  record.emplace();
  ReplyMap reply;
  if (auto err = replyOf(path, response, reply)) return err;
  return record->populate(reply);
}

}  // namespace daikin

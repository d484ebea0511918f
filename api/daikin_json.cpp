// The unit handle's side for units of the newer firmware: each read is one
// POST of the paths its record lives at, each write one POST of the settings
// that change, in the same read sequence as the classic requests.

#include <fmt/format.h>

#include "api/daikin.hpp"
#include "api/dsiot/records.hpp"

namespace daikin {

// A reply that is no JSON under an HTTP error status: the status says more.
Error Daikin::answersError(const http::Response& response, const Error& parsed) const {
  if (response.Succeeded()) return parsed;
  return connection_->StatusError("Post", dsiot::kMultiReqPath, response.status);
}

Error Daikin::post(const std::string& body, http::Response& response) {
  if (!connection_) connection_.emplace(Address, Limits);
  return connection_->Post(dsiot::kMultiReqPath, dsiot::kContentType, body, response);
}

template <class Record>
Error Daikin::fetchJson(std::span<const std::string_view> paths, std::optional<Record>& record,
                        Answers& answers) {
  http::Response response;
  if (auto err = post(dsiot::readRequest(paths), response)) return err;
  record.emplace();
  if (auto err = dsiot::parseReply(response.body, dsiot::readLeaves(), answers)) {
    return answersError(response, err);
  }
  return {};
}

template <class Record>
Error Daikin::readJson(std::span<const std::string_view> paths, std::optional<Record>& record,
                       Fill<Record> fill) {
  Answers answers;
  if (auto err = fetchJson(paths, record, answers)) return err;
  return fill(answers, *record);
}

Error Daikin::readJsonBasicInfo() {
  return readJson(dsiot::kIdentityPaths, BasicInfo, dsiot::fillBasicInfo);
}

Error Daikin::readJsonControlInfo() {
  return readJson(dsiot::kControlPaths, ControlInfo, dsiot::fillControlInfo);
}

Error Daikin::readJsonSensorInfo() {
  return readJson(dsiot::kSensorPaths, SensorInfo, dsiot::fillSensorInfo);
}

Error Daikin::readJsonPowerInfo() {
  return readJson(dsiot::kEnergyPaths, PowerInfo, dsiot::fillPowerInfo);
}

Error Daikin::tryJson(const Error& classic) {
  Answers answers;
  if (auto err = fetchJson(dsiot::kIdentityPaths, BasicInfo, answers)) {
    return Error::New(fmt::format("{} answers neither the classic nor the JSON interface: {}; {}",
                                  Address, classic, err));
  }
  Kind = UnitKind::kJson;
  return dsiot::fillBasicInfo(answers, *BasicInfo);
}

Error Daikin::writeJson() {
  std::vector<dsiot::Setting> settings;
  if (auto err = dsiot::controlSettings(*ControlInfo, settings)) return err;
  http::Response response;
  auto body = dsiot::writeRequest(dsiot::kIndoorStatus, dsiot::kStatusRoot, settings);
  if (auto err = post(body, response)) return err;
  Answers answers;
  if (auto err = dsiot::parseReply(response.body, dsiot::readLeaves(), answers)) {
    return answersError(response, err);
  }
  return dsiot::checkWrite(answers);
}

}  // namespace daikin

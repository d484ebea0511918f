#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/basic_info.hpp"
#include "api/control_info.hpp"
#include "api/error.hpp"
#include "api/http.hpp"
#include "api/power_info.hpp"
#include "api/reply_map.hpp"
#include "api/sensor_info.hpp"

namespace daikin {

// One air-conditioner unit: its address and the records read from it.
//
// A read whose request gets any reply puts a new record in place of the old
// one before parsing it, so after a failed parse or fill the record is empty
// or partly filled; after a failed request it is as it was. The unit's
// requests share one kept-alive connection, opened on first use.
class Daikin {
 public:
  explicit Daikin(std::string address);
  // A copy holds the same address and records but no connection of its own.
  Daikin(const Daikin& other);
  Daikin& operator=(const Daikin& other);
  Daikin(Daikin&&) noexcept;
  Daikin& operator=(Daikin&&) noexcept;
  ~Daikin();

  // Host, IPv4 or bracketed IPv6 literal, optionally ":port"; used unchanged
  // in every request URL.
  std::string Address;
  std::optional<daikin::BasicInfo> BasicInfo;
  std::optional<daikin::ControlInfo> ControlInfo;
  std::optional<daikin::SensorInfo> SensorInfo;
  std::optional<daikin::PowerInfo> PowerInfo;
  // Time and size bounds of each request; taken when the connection opens.
  http::Limits Limits;

  // Reads /common/basic_info into BasicInfo.
  Error GetBasicInfo();
  // Reads /aircon/get_control_info into ControlInfo.
  Error GetControlInfo();
  // Reads /aircon/get_sensor_info into SensorInfo.
  Error GetSensorInfo();
  // Reads /aircon/get_day_power_ex into PowerInfo.
  Error GetPowerInfo();
  // Writes ControlInfo back to the unit; the unit must answer ret=OK.
  Error SetControlInfo();

  // The present records' texts in the order identity, control settings,
  // sensors, energy, each followed by a line feed.
  std::string String() const;

  // Closes the unit's connection, so that nothing stays open between units;
  // the next request opens a new one.
  void CloseConnection();

 private:
  Error get(std::string_view target, http::Response& response);
  // The reply map of a response to target. A body that is no unit reply,
  // under a status other than 2xx, fails with the status rather than with
  // what the reader found in it: adapters without this interface answer 404
  // or 403 on every path. A unit reply is read whatever the status.
  Error replyOf(std::string_view target, const http::Response& response, ReplyMap& reply);
  template <class Record>
  Error read(std::string_view path, std::optional<Record>& record);

  std::optional<http::Connection> connection_;
};

}  // namespace daikin
